#pragma once

#include "platform/FileSystem.h"

#include <QTreeWidgetItem>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace ui {

// One row of the open dialog's list: a name (its bytes kept), its kind, and for a file its size
// and last-write time. Rows sort by the column the header names, ".." first, then folders, then
// files, whichever the direction; equal values (and the name column) fall back on rank, the
// place in the folder list's order.
class DialogEntryItem : public QTreeWidgetItem {
public:
    enum Column { NameColumn, SizeColumn, DateColumn, ColumnCount };

    // rank: -1 for "..". size, time: empty when unknown (folders).
    DialogEntryItem(const std::string& name, platform::EntryKind kind, int rank,
                    std::optional<uintmax_t> size, std::optional<std::time_t> time);

    const std::string& Name() const { return m_name; }
    platform::EntryKind Kind() const { return m_kind; }

    bool operator<(const QTreeWidgetItem& other) const override;

private:
    int Group() const;

    std::string m_name;
    platform::EntryKind m_kind;
    int m_rank;
    uintmax_t m_size;
    std::time_t m_time;
};

} // namespace ui

#pragma once

#include "platform/FileSystem.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QLocale>

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {

// The rows of the open dialog's list: a name (its bytes kept), its kind, and for a file its size
// and last-write time. A model over the folder's entries as read, not a widget per row, so a
// folder of 100,000 names costs a vector of row numbers. Rows sort by the column the header
// names, ".." first, then folders, then files, whichever the direction; equal values (and the
// name column) fall back on the entries' order, the folder list's.
class DialogEntryModel : public QAbstractTableModel {
public:
    enum Column { NameColumn, SizeColumn, DateColumn, ColumnCount };
    using Entries = std::shared_ptr<const std::vector<platform::FolderEntry>>;
    // A row: an index into the entries, or ParentRow for "..".
    static constexpr int32_t ParentRow = -1;

    DialogEntryModel(QObject* parent, const QIcon& folderIcon, const QIcon& fileIcon);

    // Replaces every row: entries in name order, rows the ones listed (indices into entries,
    // or ParentRow), sorted as last asked for.
    void SetEntries(Entries entries, std::vector<int32_t> rows);
    // The same entries again, sizes and times filled in; the rows stay.
    void SetDetails(Entries entries);

    // The row's entry; row must be valid.
    const platform::FolderEntry& At(int row) const;

    int rowCount(const QModelIndex& parent = { }) const override;
    int columnCount(const QModelIndex& parent = { }) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    const platform::FolderEntry& Entry(int32_t index) const;
    void SortRows();

    Entries m_entries;
    std::vector<int32_t> m_rows; // in the order shown
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QLocale m_locale;
    QIcon m_folderIcon;
    QIcon m_fileIcon;
};

} // namespace ui

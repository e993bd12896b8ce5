/*
 * Builds one row of the tree: the cell texts are made once in the constructor, while the raw size,
 * time and rank stay beside them so that a sort compares numbers, not formatted text. The tree
 * calls operator< during a sort, which settles the group first and only then looks at the column.
 */
#include "ui/DialogEntryItem.h"

#include "ui/ShownName.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QTreeWidget>

namespace ui {

DialogEntryItem::DialogEntryItem(const std::string& name, platform::EntryKind kind, int rank,
                                 std::optional<uintmax_t> size, std::optional<std::time_t> time)
    : m_name(name), m_kind(kind), m_rank(rank), m_size(size.value_or(0)), m_time(time.value_or(0))
{
    setText(NameColumn, ShownName(name));
    const QLocale locale = QLocale::system();
    // An unknown size leaves the cell blank but is kept as 0, so the row sorts level with an empty
    // file.
    if (size)
        setText(SizeColumn, locale.formattedDataSize(static_cast<qint64>(*size)));
    if (time)
        setText(DateColumn, locale.toString(QDateTime::fromSecsSinceEpoch(*time),
                                            QLocale::ShortFormat));
    setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
}

int DialogEntryItem::Group() const
{
    if (m_rank < 0)
        return 0;
    return m_kind == platform::EntryKind::Folder ? 1 : 2;
}

bool DialogEntryItem::operator<(const QTreeWidgetItem& other) const
{
    // Unchecked cast: the tree may hold only items of this class.
    const auto& that = static_cast<const DialogEntryItem&>(other);
    const QTreeWidget* tree = treeWidget();
    const int column = tree ? tree->sortColumn() : NameColumn;
    // With a folder (1) against a file (2), descending answers 1 > 2, false, and the reversed sort
    // still puts the folder first.
    const bool descending =
            tree && tree->header()->sortIndicatorOrder() == Qt::DescendingOrder;
    // The sort reverses whatever this says when descending: say it reversed, so the groups
    // keep their places.
    if (Group() != that.Group())
        return descending ? Group() > that.Group() : Group() < that.Group();
    if (column == SizeColumn && m_size != that.m_size)
        return m_size < that.m_size;
    if (column == DateColumn && m_time != that.m_time)
        return m_time < that.m_time;
    return m_rank < that.m_rank;
}

} // namespace ui

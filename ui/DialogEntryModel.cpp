/*
 * Serves a folder's entries to a view through m_rows, a vector of entry numbers that sorting
 * rearranges while the shared entries stay as they are. SetEntries replaces both inside a model
 * reset; SetDetails swaps only the entries and goes through sort, so the view keeps its selection.
 * Both reach SortRows, which uses the column and direction last remembered by sort. Cell texts are
 * made in data when the view asks for them, not ahead of time.
 */
#include "ui/DialogEntryModel.h"

#include "ui/ShownName.h"

#include <QDateTime>

#include <algorithm>

namespace ui {

namespace {

const platform::FolderEntry& ParentEntry()
{
    // Static because Entry hands out a reference, which has to outlive the call. The ".." row has
    // no element in m_entries, so this object stands in for it.
    static const platform::FolderEntry parent { "..", platform::EntryKind::Folder, std::nullopt,
                                                std::nullopt };
    return parent;
}

} // namespace

// m_entries starts as an empty vector, not a null pointer, because Entry and sort dereference it
// without a check.
DialogEntryModel::DialogEntryModel(QObject* parent, const QIcon& folderIcon,
                                   const QIcon& fileIcon)
    : QAbstractTableModel(parent),
      m_entries(std::make_shared<const std::vector<platform::FolderEntry>>()),
      m_locale(QLocale::system()),
      m_folderIcon(folderIcon),
      m_fileIcon(fileIcon)
{
}

void DialogEntryModel::SetEntries(Entries entries, std::vector<int32_t> rows)
{
    // Row numbers mean something only for the entries they came with, so both change between begin
    // and end, and the view sees neither half alone.
    beginResetModel();
    m_entries = std::move(entries);
    m_rows = std::move(rows);
    SortRows();
    endResetModel();
}

// The new vector must have the same entries at the same positions, because m_rows is kept and goes
// on indexing it.
void DialogEntryModel::SetDetails(Entries entries)
{
    m_entries = std::move(entries);
    // A layout change rather than dataChanged over every row, which a tree view answers by
    // measuring each row again; sorted again too, in case the order is by size or date.
    sort(m_sortColumn, m_sortOrder);
}

const platform::FolderEntry& DialogEntryModel::Entry(int32_t index) const
{
    // ParentRow has to be caught before the cast: -1 as size_t would be a huge index.
    return index == ParentRow ? ParentEntry() : (*m_entries)[size_t(index)];
}

const platform::FolderEntry& DialogEntryModel::At(int row) const
{
    return Entry(m_rows[size_t(row)]);
}

int DialogEntryModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows. Answering 0 for a valid parent tells a tree view that no
    // row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DialogEntryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DialogEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return { };
    const platform::FolderEntry& entry = At(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return ShownName(entry.name);
        case SizeColumn:
            // An unknown size shows as a blank cell, though SortRows counts it as 0.
            return entry.size ? m_locale.formattedDataSize(static_cast<qint64>(*entry.size))
                              : QString();
        case DateColumn:
            return entry.time ? m_locale.toString(QDateTime::fromSecsSinceEpoch(*entry.time),
                                                  QLocale::ShortFormat)
                              : QString();
        default: return { };
        }
    case Qt::DecorationRole:
        if (index.column() != NameColumn)
            return { };
        return entry.kind == platform::EntryKind::Folder ? m_folderIcon : m_fileIcon;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return { };
    default: return { };
    }
}

QVariant DialogEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn: return QStringLiteral("Name");
    case SizeColumn: return QStringLiteral("Size");
    case DateColumn: return QStringLiteral("Date modified");
    default: return { };
    }
}

void DialogEntryModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table, such as -1, leaves the rows and the remembered order alone, so
    // SetDetails can always pass m_sortColumn back in.
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // A layout change, not a reset: the selection and the current row follow their entries.
    Q_EMIT layoutAboutToBeChanged({ }, QAbstractItemModel::VerticalSortHint);
    // Read only after the signal above, since a view may create persistent indices in answer to
    // it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int32_t> shownBefore;
    shownBefore.reserve(size_t(before.size()));
    // Keeps the entry number behind each index, because its row number loses its meaning once
    // SortRows has run.
    for (const QModelIndex& index : before)
        shownBefore.push_back(m_rows[size_t(index.row())]);
    SortRows();
    // Where each entry now is: the rows are few that persistent indices point at, so one
    // pass over all rows finds them.
    QModelIndexList after;
    after.reserve(before.size());
    // Shifted by one so that ParentRow fits: -1 uses slot 0, entry 4 uses slot 5. Slots of entries
    // that are not listed stay -1.
    std::vector<int> newRow(m_entries->size() + 1, -1);
    if (!before.isEmpty())
        for (size_t row = 0; row < m_rows.size(); ++row)
            newRow[size_t(m_rows[row] + 1)] = static_cast<int>(row);
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(newRow[size_t(shownBefore[size_t(i)] + 1)], before[i].column()));
    // The two lists are matched by position, so after must have one index for each in before, in
    // the same order.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({ }, QAbstractItemModel::VerticalSortHint);
}

void DialogEntryModel::SortRows()
{
    const auto group = [this](int32_t row) {
        if (row == ParentRow)
            return 0;
        return Entry(row).kind == platform::EntryKind::Folder ? 1 : 2;
    };
    // Compares two rows of the same group, ascending. Unknown sizes and times count as 0, so
    // folders without a size tie and fall through to the entry numbers.
    const auto inColumn = [this](int32_t a, int32_t b) {
        const platform::FolderEntry& x = Entry(a);
        const platform::FolderEntry& y = Entry(b);
        if (m_sortColumn == SizeColumn && x.size.value_or(0) != y.size.value_or(0))
            return x.size.value_or(0) < y.size.value_or(0);
        if (m_sortColumn == DateColumn && x.time.value_or(0) != y.time.value_or(0))
            return x.time.value_or(0) < y.time.value_or(0);
        return a < b; // the entries' own order, the folder list's
    };
    // The groups keep their places whichever the direction; within one, descending is the
    // ascending order reversed.
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (m_sortColumn == NameColumn) {
        // The rows come in the entries' order, or reversed: no comparison needed.
        std::sort(m_rows.begin(), m_rows.end());
        // ParentRow is the smallest number, so ".." is in front after the sort, and the stable
        // partition keeps it there. With entries 1 and 3 as folders, -1 0 1 2 3 becomes -1 1 3,
        // then 0 2; descending turns that into -1 3 1, then 2 0.
        const auto folders = std::stable_partition(m_rows.begin(), m_rows.end(),
                                                   [&](int32_t row) { return group(row) < 2; });
        if (descending) {
            // Leaves ".." out of the reversal, which would otherwise move it below the folders.
            const auto firstFolder =
                    !m_rows.empty() && m_rows.front() == ParentRow ? m_rows.begin() + 1
                                                                   : m_rows.begin();
            std::reverse(firstFolder, folders);
            std::reverse(folders, m_rows.end());
        }
        return;
    }
    // Descending swaps the arguments instead of negating the result: a negated comparison would
    // call equal elements less than each other, which std::sort does not allow.
    std::sort(m_rows.begin(), m_rows.end(), [&](int32_t a, int32_t b) {
        if (group(a) != group(b))
            return group(a) < group(b);
        return descending ? inColumn(b, a) : inColumn(a, b);
    });
}

} // namespace ui

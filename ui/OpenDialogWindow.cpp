#include "ui/OpenDialogWindow.h"

#include "platform/Errors.h"
#include "platform/NameCase.h"
#include "ui/DialogEntryModel.h"
#include "ui/DialogPlaces.h"
#include "ui/FolderListing.h"
#include "ui/Guard.h"
#include "ui/ShownName.h"
#include "ui/TypedPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace ui {

namespace {

constexpr char OfferedPattern[] = "*.bin";
constexpr char ParentName[] = "..";

bool HasWildcard(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// The patterns of a typed filter: "*.txt;*.log" gives two.
std::vector<std::string> SplitPatterns(const std::string& text)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pattern = text.substr(start, end - start);
        if (!pattern.empty())
            patterns.push_back(pattern);
        start = end + 1;
    }
    return patterns;
}

std::string WithoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && path.back() == platform::PathSeparator)
        path.pop_back();
    return path;
}

std::string ParentFolder(const std::string& folder)
{
    return WithoutTrailingSeparator(platform::ExtractFilePath(folder));
}

// Where the dialog opens: the folder of fileName, or its nearest ancestor that is left; the
// working directory for an empty name; the root when nothing else can be had.
std::string StartFolder(const std::string& fileName)
{
    std::string folder;
    try {
        folder = fileName.empty() ? platform::GetCurrentDir()
                                  : platform::FullPathName(platform::ExtractFilePath(fileName));
    } catch (const platform::EInOutError&) {
        // The working directory is gone: fall through to the root.
    }
    folder = WithoutTrailingSeparator(folder);
    while (!folder.empty() && folder != "/" && !platform::IsFolder(folder))
        folder = ParentFolder(folder);
    return folder.empty() ? std::string("/") : folder;
}

bool IsHidden(const std::string& name) { return name.front() == '.'; }

// The home folder as the file system's bytes: $HOME, as the shell and the desktop's dialogs
// read "~".
std::string HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    return (home.isEmpty() ? QFile::encodeName(QDir::homePath()) : home).toStdString();
}

} // namespace

OpenDialogWindow::OpenDialogWindow(QWidget* parent, const std::string& fileName)
    : QDialog(parent),
      m_patterns { OfferedPattern },
      m_order(QLocale::system()),
      m_folderCombo(new QComboBox(this)),
      m_list(new QTreeView(this)),
      m_model(new DialogEntryModel(this, style()->standardIcon(QStyle::SP_DirIcon),
                                   style()->standardIcon(QStyle::SP_FileIcon))),
      m_listing(new FolderListing(this,
                                  [this](const std::string& folder,
                                         const FolderListing::Entries& entries,
                                         FolderListing::Stage stage) {
                                      Guard([&] {
                                          if (folder == m_folder)
                                              ShowEntries(entries,
                                                          stage == FolderListing::Stage::Detailed);
                                      });
                                  })),
      m_nameEdit(new QLineEdit(this)),
      m_typeCombo(new QComboBox(this)),
      m_readOnly(new QCheckBox(QStringLiteral("Open as read-only"), this))
{
    setObjectName(QStringLiteral("dlgOpenMedia"));
    setWindowTitle(QStringLiteral("Select... "));
    m_folderCombo->setObjectName(QStringLiteral("lookInCombo"));
    m_list->setObjectName(QStringLiteral("entryList"));
    // A details view: name, size and date; a click on a header sorts by it, the name (the
    // folder list's order) at first. A model, so that a row costs no widget of its own; rows
    // of one height, so that the view never measures them all.
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(DialogEntryModel::NameColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(DialogEntryModel::SizeColumn,
                                           QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(DialogEntryModel::DateColumn,
                                           QHeaderView::ResizeToContents);
    // Sized to the rows in sight, not to a thousand rows' texts made for it.
    m_list->header()->setResizeContentsPrecision(0);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(DialogEntryModel::NameColumn, Qt::AscendingOrder);
    m_nameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_typeCombo->setObjectName(QStringLiteral("fileTypeCombo"));
    m_typeCombo->addItem(QStringLiteral("Pellow Bins (*.bin)"));
    m_readOnly->setObjectName(QStringLiteral("readOnlyCheck")); // its state is read by nothing

    auto* open = new QPushButton(QStringLiteral("&Open"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    open->setObjectName(QStringLiteral("openButton"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Enter is the name field's, never a default button's: it may only filter or enter a folder.
    for (QPushButton* button : { open, cancel })
        button->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Look in:"), this), 0, 0);
    layout->addWidget(m_folderCombo, 0, 1, 1, 2);
    layout->addWidget(m_list, 1, 0, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("File name:"), this), 2, 0);
    layout->addWidget(m_nameEdit, 2, 1);
    layout->addWidget(open, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Files of type:"), this), 3, 0);
    layout->addWidget(m_typeCombo, 3, 1);
    layout->addWidget(cancel, 3, 2);
    layout->addWidget(m_readOnly, 4, 1);
    layout->setColumnStretch(1, 1);
    resize(560, 380);
    // Read in the order the parts are laid out, the check box nobody needs last.
    setTabOrder(m_folderCombo, m_list);
    setTabOrder(m_list, m_nameEdit);
    setTabOrder(m_nameEdit, m_typeCombo);
    setTabOrder(m_typeCombo, open);
    setTabOrder(open, cancel);
    setTabOrder(cancel, m_readOnly);

    // The keys of the desktop's file dialogs: Alt+Up and (outside a text field) Backspace go up,
    // Ctrl+H shows or hides hidden names, Tab in the name field completes a typed name.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this), &QShortcut::activated, this,
            [this] { Guard([this] { GoUp(); }); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated, this,
            [this] {
                Guard([this] {
                    m_showHidden = !m_showHidden;
                    FillList();
                });
            });
    m_list->installEventFilter(this);
    m_nameEdit->installEventFilter(this);
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this] { m_nameTyped = true; });

    connect(m_nameEdit, &QLineEdit::returnPressed, this, [this] { Guard([this] { Confirm(); }); });
    connect(open, &QPushButton::clicked, this, [this] { Guard([this] { Confirm(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeView::activated, this,
            [this](const QModelIndex& index) { Guard([&] { Activate(index); }); });
    // Selected, not merely current: the focus entering the list changes nothing.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        Guard([this] {
            const QModelIndexList selected = m_list->selectionModel()->selectedRows();
            if (!selected.isEmpty())
                Pick(selected.front());
        });
    });
    connect(m_folderCombo, &QComboBox::activated, this, [this](int index) {
        Guard([&] {
            const std::string folder = m_folderCombo->itemData(index).toByteArray().toStdString();
            if (!folder.empty())
                ShowFolder(folder);
        });
    });
    connect(m_typeCombo, &QComboBox::activated, this, [this] {
        Guard([this] {
            m_patterns = { OfferedPattern };
            FillList();
        });
    });

    m_places = Places(DesktopPlaces(
            fileName.empty() ? std::string()
                             : WithoutTrailingSeparator(platform::ExtractFilePath(fileName))));
    ShowFolder(StartFolder(fileName));
    SetName(fileName);
    m_nameEdit->setFocus();
}

// Goes to folder and has it read; when it cannot be opened, the dialog stays where it was (at
// the start: shows it empty).
void OpenDialogWindow::ShowFolder(const std::string& folder)
{
    if (!platform::CanListFolder(folder) && !m_folder.empty()) {
        QApplication::beep();
        return;
    }
    m_folder = folder;
    m_entries = std::make_shared<const std::vector<platform::FolderEntry>>();
    FillFolderCombo();
    FillList();
    // A folder's name picked in the list meant that folder, not one inside it.
    if (m_nameIsFolder)
        SetName({ });
    // The busy cursor over the whole dialog, which stays usable (BusyCursor, not WaitCursor).
    setCursor(Qt::BusyCursor);
    m_listing->Start(folder, QLocale::system());
}

void OpenDialogWindow::ShowEntries(
        const std::shared_ptr<const std::vector<platform::FolderEntry>>& entries, bool detailed)
{
    const bool sameEntries = m_entries->size() == entries->size() && !m_entries->empty();
    m_entries = entries;
    // The details come for the names listed already: the rows stay, selection and all.
    if (detailed && sameEntries)
        m_model->SetDetails(m_entries);
    else
        FillList();
    if (detailed)
        unsetCursor();
}

void OpenDialogWindow::GoUp()
{
    if (m_folder != "/")
        ShowFolder(ParentFolder(m_folder));
}

bool OpenDialogWindow::Listed(const platform::FolderEntry& entry, bool showHidden) const
{
    if (IsHidden(entry.name) && !showHidden)
        return false;
    return entry.kind == platform::EntryKind::Folder
           || std::any_of(m_patterns.begin(), m_patterns.end(), [&](const std::string& pattern) {
                  return platform::WildcardMatch(pattern, entry.name);
              });
}

std::string OpenDialogWindow::Resolve(const std::string& path) const
{
    return path.front() == platform::PathSeparator
                   ? path
                   : platform::FullPathName(m_folder + platform::PathSeparator + path);
}

bool OpenDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier)
        return QDialog::eventFilter(watched, event);
    bool handled = false;
    if (watched == m_list && key->key() == Qt::Key_Backspace) {
        Guard([this] { GoUp(); });
        handled = true;
    }
    // The list leaves the selection alone when Home or End lands on the current entry (the
    // first one, made current when the focus came in): select it all the same.
    if (watched == m_list && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
        && m_model->rowCount() > 0) {
        const int row = key->key() == Qt::Key_Home ? 0 : m_model->rowCount() - 1;
        m_list->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect
                                                          | QItemSelectionModel::Rows);
        m_list->scrollTo(m_model->index(row, 0));
        handled = true;
    }
    if (watched == m_nameEdit && key->key() == Qt::Key_Tab)
        Guard([&] { handled = Complete(); });
    return handled || QDialog::eventFilter(watched, event);
}

// Tab in the name field after typing: a name that only one entry begins with is completed
// (a folder's with its separator), else what all of them share; when that adds nothing, the
// candidates are offered in a list. False (the focus moves on) when nothing was typed or
// nothing fits.
bool OpenDialogWindow::Complete()
{
    if (!m_nameTyped)
        return false;
    const std::string typed = NameBytes();
    if (typed.empty() || HasWildcard(typed))
        return false;
    const std::string home = HomeFolder();
    if (typed.find(platform::PathSeparator) == std::string::npos
        && ExpandHome(typed, home) != typed) {
        SetTypedName(typed + platform::PathSeparator);
        return true;
    }
    const std::string typedFolder = platform::ExtractFilePath(typed);
    const std::string prefix = platform::ExtractFileName(typed);
    const std::string folder =
            typedFolder.empty() ? m_folder
                                : WithoutTrailingSeparator(Resolve(ExpandHome(typedFolder, home)));
    // Another folder, or the one shown while it is still read: read here, names only.
    const bool readHere = folder != m_folder || m_listing->Busy();
    std::vector<platform::FolderEntry> read;
    if (readHere) {
        try {
            read = InNameOrder(platform::ListFolder(folder), m_order);
        } catch (const platform::EInOutError&) {
            return false;
        }
    }
    const std::vector<platform::FolderEntry>& entries = readHere ? read : *m_entries;

    const QString prefixShown = ShownName(prefix);
    const bool showHidden = m_showHidden || (!prefix.empty() && IsHidden(prefix));
    std::vector<const platform::FolderEntry*> candidates;
    for (const Qt::CaseSensitivity cs : { Qt::CaseSensitive, Qt::CaseInsensitive }) {
        for (const platform::FolderEntry& entry : entries)
            if (Listed(entry, showHidden) && ShownName(entry.name).startsWith(prefixShown, cs))
                candidates.push_back(&entry);
        if (!candidates.empty())
            break;
    }
    if (candidates.empty())
        return false;
    std::string completed;
    if (candidates.size() == 1) {
        completed = candidates.front()->name;
        if (candidates.front()->kind == platform::EntryKind::Folder)
            completed += platform::PathSeparator;
    } else {
        std::vector<std::string> names;
        for (const platform::FolderEntry* entry : candidates)
            names.push_back(entry->name);
        completed = SharedPrefix(names);
    }
    if (completed.size() >= prefix.size() && completed != prefix) {
        SetTypedName(typedFolder + completed);
        return true;
    }
    if (candidates.size() == 1)
        return false;
    OfferCompletions(typedFolder, candidates);
    return true;
}

void OpenDialogWindow::OfferCompletions(const std::string& typedFolder,
                                        const std::vector<const platform::FolderEntry*>& candidates)
{
    if (!m_completer) {
        m_completer = new QCompleter(this);
        m_completer->setWidget(m_nameEdit);
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
                [this](const QModelIndex& index) {
                    Guard([&] {
                        SetTypedName(index.data(Qt::UserRole).toByteArray().toStdString());
                    });
                });
    }
    auto* model = new QStandardItemModel(m_completer);
    for (const platform::FolderEntry* entry : candidates) {
        std::string path = typedFolder + entry->name;
        if (entry->kind == platform::EntryKind::Folder)
            path += platform::PathSeparator;
        auto* item = new QStandardItem(ShownName(path));
        item->setData(QByteArray::fromStdString(path), Qt::UserRole);
        model->appendRow(item);
    }
    if (QAbstractItemModel* old = m_completer->model(); old && old->parent() == m_completer)
        old->deleteLater();
    m_completer->setModel(model);
    m_completer->complete();
}

// The folder and each folder above it, the root last; then the places.
void OpenDialogWindow::FillFolderCombo()
{
    m_folderCombo->clear();
    for (std::string folder = m_folder;; folder = ParentFolder(folder)) {
        m_folderCombo->addItem(ShownName(folder), QByteArray::fromStdString(folder));
        if (folder == "/" || folder.empty())
            break;
    }
    if (!m_places.empty())
        m_folderCombo->insertSeparator(m_folderCombo->count());
    for (const Place& place : m_places)
        m_folderCombo->addItem(style()->standardIcon(QStyle::SP_DirHomeIcon), place.label,
                               QByteArray::fromStdString(place.folder));
    m_folderCombo->setCurrentIndex(0);
}

// ".." at the top, then the folders, then the files that match the filter, in the order the
// header asks for (at first the folder list's).
void OpenDialogWindow::FillList()
{
    std::vector<int32_t> rows;
    rows.reserve(m_entries->size() + 1);
    if (m_folder != "/")
        rows.push_back(DialogEntryModel::ParentRow);
    for (size_t i = 0; i < m_entries->size(); ++i)
        if (Listed((*m_entries)[i], m_showHidden))
            rows.push_back(static_cast<int32_t>(i));
    m_model->SetEntries(m_entries, std::move(rows));
}

void OpenDialogWindow::SetName(const std::string& name)
{
    m_name = name;
    m_nameShown = ShownName(name);
    m_nameEdit->setText(m_nameShown);
    m_nameTyped = false;
    m_nameIsFolder = false;
}

void OpenDialogWindow::SetTypedName(const std::string& name)
{
    SetName(name);
    m_nameTyped = true;
}

// What the name field holds, as bytes: the name it was set to while it still shows that name,
// followed by what was typed after it; else the name of the folder shown that looks exactly
// like the text, when only one does; else the typed text itself.
std::string OpenDialogWindow::NameBytes() const
{
    const QString text = m_nameEdit->text();
    if (text == m_nameShown)
        return m_name;
    if (!m_nameShown.isEmpty() && text.startsWith(m_nameShown))
        return m_name + text.mid(m_nameShown.size()).toStdString();
    const std::string* lookalike = nullptr;
    for (const platform::FolderEntry& entry : *m_entries) {
        if (ShownName(entry.name) != text)
            continue;
        if (lookalike)
            return text.toStdString();
        lookalike = &entry.name;
    }
    return lookalike ? *lookalike : text.toStdString();
}

void OpenDialogWindow::Confirm()
{
    const std::string name = ExpandHome(NameBytes(), HomeFolder());
    if (name.empty()) {
        Activate(m_list->currentIndex());
        return;
    }
    const std::string typedFolder = platform::ExtractFilePath(name);
    const std::string typedName = platform::ExtractFileName(name);
    const auto resolve = [this](const std::string& path) { return Resolve(path); };
    if (HasWildcard(typedName)) {
        m_patterns = SplitPatterns(typedName);
        if (!typedFolder.empty() && platform::IsFolder(resolve(typedFolder)))
            ShowFolder(WithoutTrailingSeparator(resolve(typedFolder)));
        else
            FillList();
        return;
    }
    const std::string path = resolve(name);
    if (platform::IsFolder(path)) {
        ShowFolder(WithoutTrailingSeparator(platform::FullPathName(path)));
        SetName({ });
        return;
    }
    m_chosen = path;
    accept();
}

// Double-click or Enter on an entry: a folder is entered, a file chosen.
void OpenDialogWindow::Activate(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // A copy: entering a folder replaces the rows.
    const platform::FolderEntry entry = m_model->At(index.row());
    const std::string& name = entry.name;
    if (entry.kind == platform::EntryKind::Folder) {
        ShowFolder(name == ParentName ? ParentFolder(m_folder)
                                      : platform::FullPathName(m_folder + '/' + name));
        return;
    }
    m_chosen = platform::FullPathName(m_folder + '/' + name);
    accept();
}

// The entry selected in the list becomes the name, a folder's (".." too) as well as a file's,
// so that the name field always says what Open would take.
void OpenDialogWindow::Pick(const QModelIndex& index)
{
    const platform::FolderEntry& entry = m_model->At(index.row());
    SetName(entry.name);
    m_nameIsFolder = entry.kind == platform::EntryKind::Folder;
}

} // namespace ui

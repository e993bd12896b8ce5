#include "ui/OpenDialogWindow.h"

#include "platform/Errors.h"
#include "ui/DialogEntryModel.h"
#include "ui/DialogPaths.h"
#include "ui/FolderListing.h"
#include "ui/Guard.h"
#include "ui/HomeFolder.h"
#include "ui/ShownName.h"
#include "ui/TypedPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace ui {

namespace {

constexpr char ParentName[] = "..";
// The places list: as wide as its longest usual label, never wider.
constexpr int PlacesWidth = 150;

QStyle::StandardPixmap PlaceIcon(Place::Kind kind)
{
    switch (kind) {
    case Place::Kind::Home: return QStyle::SP_DirHomeIcon;
    case Place::Kind::Desktop: return QStyle::SP_DesktopIcon;
    case Place::Kind::Medium: return QStyle::SP_DriveHDIcon;
    case Place::Kind::Folder:
    case Place::Kind::Clip: break;
    }
    return QStyle::SP_DirIcon;
}

// A small flat button beside "Look in", with the style's own icon; reached by its keys, so it
// takes no focus.
QToolButton* SmallButton(QWidget* parent, const QString& name, QStyle::StandardPixmap icon,
                         const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

OpenDialogWindow::OpenDialogWindow(QWidget* parent, const std::string& fileName)
    : QDialog(parent),
      m_folderCombo(new QComboBox(this)),
      m_placesList(new QListWidget(this)),
      m_list(new QTreeView(this)),
      m_listMessage(new QLabel(m_list->viewport())),
      m_model(new DialogEntryModel(this, style()->standardIcon(QStyle::SP_DirIcon),
                                   style()->standardIcon(QStyle::SP_FileIcon))),
      m_listing(new FolderListing(this,
                                  [this](const std::string& folder,
                                         const FolderListing::Entries& entries,
                                         FolderListing::Stage stage, const std::string& problem) {
                                      Guard([&] {
                                          if (folder == m_folder)
                                              ShowEntries(entries,
                                                          stage == FolderListing::Stage::Detailed,
                                                          problem);
                                      });
                                  })),
      m_nameEdit(new QLineEdit(this)),
      m_nameField(*m_nameEdit),
      m_completion(new TabCompletion(*m_nameEdit, m_nameField, m_filter)),
      m_typeCombo(new QComboBox(this)),
      m_readOnly(new QCheckBox(QStringLiteral("Open as read-only"), this)),
      m_watch(new QFileSystemWatcher(this))
{
    setObjectName(QStringLiteral("dlgOpenMedia"));
    setWindowTitle(QStringLiteral("Select... "));
    m_folderCombo->setObjectName(QStringLiteral("lookInCombo"));
    m_placesList->setObjectName(QStringLiteral("placesList"));
    m_placesList->setMaximumWidth(PlacesWidth);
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
    // Why a folder lists nothing, where its entries would be.
    m_listMessage->setObjectName(QStringLiteral("listMessage"));
    m_listMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_listMessage->setWordWrap(true);
    m_listMessage->setTextFormat(Qt::PlainText);
    m_listMessage->setForegroundRole(QPalette::PlaceholderText);
    m_listMessage->hide();
    m_list->viewport()->installEventFilter(this);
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
    m_backButton = SmallButton(this, QStringLiteral("backButton"), QStyle::SP_FileDialogBack,
                               QStringLiteral("Back (Alt+Left)"));
    m_backButton->setEnabled(false);
    QToolButton* up = SmallButton(this, QStringLiteral("upButton"), QStyle::SP_FileDialogToParent,
                                  QStringLiteral("Up one level (Alt+Up)"));
    Lay(m_backButton, up, open, cancel);
    Connect(open, cancel);
    connect(m_backButton, &QToolButton::clicked, this, [this] { Guard([this] { GoBack(); }); });
    connect(up, &QToolButton::clicked, this, [this] { Guard([this] { GoUp(); }); });

    m_places = Places(DesktopPlaces(
            fileName.empty() ? std::string()
                             : WithoutTrailingSeparator(platform::ExtractFilePath(fileName))));
    FillPlaces();
    ShowFolder(StartFolder(fileName), Remember::No);
    m_nameField.Set(fileName);
    m_nameEdit->setFocus();
}

OpenDialogWindow::~OpenDialogWindow() = default;

void OpenDialogWindow::Lay(QToolButton* back, QToolButton* up, QPushButton* open,
                           QPushButton* cancel)
{
    auto* layout = new QGridLayout(this);
    auto* lookIn = new QHBoxLayout;
    lookIn->addWidget(m_folderCombo, 1);
    lookIn->addWidget(back);
    lookIn->addWidget(up);
    // Each field named by its label (its buddy), as a screen reader reads it; the two lists
    // have no label of their own.
    auto labelled = [this](const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(field);
        return label;
    };
    m_placesList->setAccessibleName(QStringLiteral("Places"));
    m_list->setAccessibleName(QStringLiteral("Files"));
    layout->addWidget(labelled("Look in:", m_folderCombo), 0, 0);
    layout->addLayout(lookIn, 0, 1, 1, 2);
    layout->addWidget(m_placesList, 1, 0);
    layout->addWidget(m_list, 1, 1, 1, 2);
    layout->addWidget(labelled("File name:", m_nameEdit), 2, 0);
    layout->addWidget(m_nameEdit, 2, 1);
    layout->addWidget(open, 2, 2);
    layout->addWidget(labelled("Files of type:", m_typeCombo), 3, 0);
    layout->addWidget(m_typeCombo, 3, 1);
    layout->addWidget(cancel, 3, 2);
    layout->addWidget(m_readOnly, 4, 1);
    layout->setColumnStretch(1, 1);
    resize(680, 400);
    // Read in the order the parts are laid out, the check box nobody needs last.
    setTabOrder(m_folderCombo, m_placesList);
    setTabOrder(m_placesList, m_list);
    setTabOrder(m_list, m_nameEdit);
    setTabOrder(m_nameEdit, m_typeCombo);
    setTabOrder(m_typeCombo, open);
    setTabOrder(open, cancel);
    setTabOrder(cancel, m_readOnly);
}

void OpenDialogWindow::Connect(QPushButton* open, QPushButton* cancel)
{
    // The keys of the desktop's file dialogs: Alt+Up and (in the list, or in an empty name
    // field) Backspace go up, Alt+Left goes back, Ctrl+H shows or hides hidden names, Tab in
    // the name field completes a typed name.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this), &QShortcut::activated, this,
            [this] { Guard([this] { GoUp(); }); });
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this), &QShortcut::activated,
            this, [this] { Guard([this] { GoBack(); }); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this), &QShortcut::activated, this,
            [this] {
                Guard([this] {
                    m_filter.ToggleHidden();
                    FillList();
                });
            });
    m_list->installEventFilter(this);
    m_nameEdit->installEventFilter(this);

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
    const auto goToPlace = [this](QListWidgetItem* item) {
        Guard([&] { ShowFolder(item->data(Qt::UserRole).toByteArray().toStdString()); });
    };
    connect(m_placesList, &QListWidget::itemClicked, this, goToPlace);
    connect(m_placesList, &QListWidget::itemActivated, this, goToPlace);
    connect(m_typeCombo, &QComboBox::activated, this, [this] {
        Guard([this] {
            m_filter.Offer();
            FillList();
        });
    });
    connect(m_watch, &QFileSystemWatcher::directoryChanged, this,
            [this] { Guard([this] { LeaveIfGone(); }); });
}

// Goes to folder and has it read; a folder that cannot be read is shown empty, with the reason.
void OpenDialogWindow::ShowFolder(const std::string& folder, Remember remember)
{
    if (!platform::IsFolder(folder)) {
        QApplication::beep();
        return;
    }
    if (remember == Remember::Yes && !m_folder.empty() && folder != m_folder) {
        m_back.push_back(m_folder);
        m_backButton->setEnabled(true);
    }
    if (!m_folder.empty())
        m_watch->removePath(QFile::decodeName(QByteArray::fromStdString(m_folder)));
    m_folder = folder;
    // Deleted while shown: noticed at once where the file system tells (inotify; not for a
    // path that is not UTF-8, which Qt cannot name), else when the dialog is next activated.
    m_watch->addPath(QFile::decodeName(QByteArray::fromStdString(m_folder)));
    m_entries = std::make_shared<const std::vector<platform::FolderEntry>>();
    m_entriesRead = false;
    ShowProblem({ });
    FillFolderCombo();
    FillList();
    // A folder's name picked in the list meant that folder, not one inside it.
    if (m_nameField.HoldsFolder())
        m_nameField.Set({ });
    // The busy cursor over the whole dialog, which stays usable (BusyCursor, not WaitCursor).
    setCursor(Qt::BusyCursor);
    m_listing->Start(folder, QLocale::system());
}

void OpenDialogWindow::ShowEntries(
        const std::shared_ptr<const std::vector<platform::FolderEntry>>& entries, bool detailed,
        const std::string& problem)
{
    const bool sameEntries = m_entries->size() == entries->size() && !m_entries->empty();
    m_entries = entries;
    m_entriesRead = true;
    // The details come for the names listed already: the rows stay, selection and all.
    if (detailed && sameEntries)
        m_model->SetDetails(m_entries);
    else
        FillList();
    ShowProblem(problem);
    if (detailed || !problem.empty())
        unsetCursor();
    m_completion->FolderRead(m_folder, *m_entries);
}

void OpenDialogWindow::ShowProblem(const std::string& problem)
{
    m_listMessage->setText(QString::fromStdString(problem));
    m_listMessage->setVisible(!problem.empty());
    PlaceProblem();
}

// Below the ".." row, across the list.
void OpenDialogWindow::PlaceProblem()
{
    const int rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0)
                                                        : fontMetrics().height();
    const QRect area = m_list->viewport()->rect();
    m_listMessage->setGeometry(area.adjusted(8, rowHeight + 8, -8, 0));
}

void OpenDialogWindow::GoUp()
{
    if (m_folder != "/")
        ShowFolder(ParentFolder(m_folder));
}

void OpenDialogWindow::GoBack()
{
    if (m_back.empty())
        return;
    const std::string folder = NearestFolder(m_back.back());
    m_back.pop_back();
    m_backButton->setEnabled(!m_back.empty());
    ShowFolder(folder, Remember::No);
}

void OpenDialogWindow::LeaveIfGone()
{
    if (!platform::IsFolder(m_folder))
        ShowFolder(NearestFolder(m_folder), Remember::No);
}

bool OpenDialogWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Guard([this] { LeaveIfGone(); });
    return QDialog::event(event);
}

bool OpenDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        PlaceProblem();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier)
        return QDialog::eventFilter(watched, event);
    bool handled = false;
    if (key->key() == Qt::Key_Backspace
        && (watched == m_list || (watched == m_nameEdit && m_nameEdit->text().isEmpty()))) {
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
    // Tab after typing completes; with nothing typed the focus moves on.
    if (watched == m_nameEdit && key->key() == Qt::Key_Tab && m_nameField.Typed())
        Guard([&] {
            handled = m_completion->Tab(NameBytes(), m_folder,
                                        m_entriesRead ? m_entries.get() : nullptr);
        });
    return handled || QDialog::eventFilter(watched, event);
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
        m_folderCombo->addItem(style()->standardIcon(PlaceIcon(place.kind)), place.label,
                               QByteArray::fromStdString(place.folder));
    m_folderCombo->setCurrentIndex(0);
}

void OpenDialogWindow::FillPlaces()
{
    for (const Place& place : m_places) {
        auto* item = new QListWidgetItem(style()->standardIcon(PlaceIcon(place.kind)),
                                         place.label, m_placesList);
        item->setData(Qt::UserRole, QByteArray::fromStdString(place.folder));
        item->setToolTip(ShownName(place.folder));
    }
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
        if (m_filter.Listed((*m_entries)[i]))
            rows.push_back(static_cast<int32_t>(i));
    m_model->SetEntries(m_entries, std::move(rows));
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
    if (HasWildcard(typedName)) {
        m_filter.SetTyped(typedName);
        if (!typedFolder.empty() && platform::IsFolder(ResolveTyped(m_folder, typedFolder)))
            ShowFolder(WithoutTrailingSeparator(ResolveTyped(m_folder, typedFolder)));
        else
            FillList();
        return;
    }
    const std::string path = ResolveTyped(m_folder, name);
    if (platform::IsFolder(path)) {
        ShowFolder(WithoutTrailingSeparator(platform::FullPathName(path)));
        m_nameField.Set({ });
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
    m_nameField.SetPicked(entry.name, entry.kind == platform::EntryKind::Folder);
}

} // namespace ui

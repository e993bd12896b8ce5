#include "ui/OpenDialogWindow.h"

#include "platform/Errors.h"
#include "platform/NameCase.h"
#include "ui/Guard.h"
#include "ui/ShownName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace ui {

namespace {

constexpr char OfferedPattern[] = "*.bin";
constexpr char ParentName[] = "..";
constexpr int EntryKindRole = Qt::UserRole;
constexpr int EntryNameRole = Qt::UserRole + 1;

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

std::string SortKey(const std::string& name)
{
    std::string key;
    platform::AppendFoldedKey(name, key);
    return key;
}

} // namespace

OpenDialogWindow::OpenDialogWindow(QWidget* parent, const std::string& fileName)
    : QDialog(parent),
      m_patterns { OfferedPattern },
      m_folderCombo(new QComboBox(this)),
      m_list(new QListWidget(this)),
      m_nameEdit(new QLineEdit(this)),
      m_typeCombo(new QComboBox(this)),
      m_readOnly(new QCheckBox(QStringLiteral("Open as read-only"), this))
{
    setObjectName(QStringLiteral("dlgOpenMedia"));
    setWindowTitle(QStringLiteral("Select... "));
    m_folderCombo->setObjectName(QStringLiteral("lookInCombo"));
    m_list->setObjectName(QStringLiteral("entryList"));
    m_nameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    m_typeCombo->setObjectName(QStringLiteral("fileTypeCombo"));
    m_typeCombo->addItem(QStringLiteral("Pellow Bins (*.bin)"));
    m_readOnly->setObjectName(QStringLiteral("readOnlyCheck")); // its state is read by nothing

    auto* open = new QPushButton(QStringLiteral("&Open"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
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

    connect(m_nameEdit, &QLineEdit::returnPressed, this, [this] { Guard([this] { Confirm(); }); });
    connect(open, &QPushButton::clicked, this, [this] { Guard([this] { Confirm(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { Guard([&] { Activate(item); }); });
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { Guard([&] { Pick(item); }); });
    connect(m_folderCombo, &QComboBox::activated, this, [this](int index) {
        Guard([&] { ShowFolder(m_folderCombo->itemData(index).toByteArray().toStdString()); });
    });
    connect(m_typeCombo, &QComboBox::activated, this, [this] {
        Guard([this] {
            m_patterns = { OfferedPattern };
            FillList();
        });
    });

    ShowFolder(StartFolder(fileName));
    SetName(fileName);
    m_nameEdit->setFocus();
}

// Lists folder; when it cannot be read, the dialog stays where it was (at the start: shows it
// empty).
void OpenDialogWindow::ShowFolder(const std::string& folder)
{
    std::vector<platform::FolderEntry> entries;
    try {
        entries = platform::ListFolder(folder);
    } catch (const platform::EInOutError&) {
        if (!m_folder.empty()) {
            QApplication::beep();
            return;
        }
    }
    // Hidden names stay hidden, as in the folder list.
    std::erase_if(entries, [](const platform::FolderEntry& e) { return e.name.front() == '.'; });
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::pair(SortKey(a.name), a.name) < std::pair(SortKey(b.name), b.name);
    });
    m_folder = folder;
    m_entries = std::move(entries);
    FillFolderCombo();
    FillList();
}

// The folder and each folder above it, the root last.
void OpenDialogWindow::FillFolderCombo()
{
    m_folderCombo->clear();
    for (std::string folder = m_folder;; folder = ParentFolder(folder)) {
        m_folderCombo->addItem(ShownName(folder), QByteArray::fromStdString(folder));
        if (folder == "/" || folder.empty())
            break;
    }
    m_folderCombo->setCurrentIndex(0);
}

// Folders first (".." at the top), then the files that match the filter.
void OpenDialogWindow::FillList()
{
    m_list->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const auto add = [&](const std::string& name, platform::EntryKind kind) {
        auto* item = new QListWidgetItem(
            kind == platform::EntryKind::Folder ? folderIcon : fileIcon, ShownName(name), m_list);
        item->setData(EntryKindRole, static_cast<int>(kind));
        item->setData(EntryNameRole, QByteArray::fromStdString(name));
    };
    if (m_folder != "/")
        add(ParentName, platform::EntryKind::Folder);
    for (const platform::FolderEntry& entry : m_entries)
        if (entry.kind == platform::EntryKind::Folder)
            add(entry.name, entry.kind);
    for (const platform::FolderEntry& entry : m_entries) {
        if (entry.kind != platform::EntryKind::File)
            continue;
        if (std::any_of(m_patterns.begin(), m_patterns.end(), [&](const std::string& pattern) {
                return platform::WildcardMatch(pattern, entry.name);
            }))
            add(entry.name, entry.kind);
    }
}

void OpenDialogWindow::SetName(const std::string& name)
{
    m_name = name;
    m_nameShown = ShownName(name);
    m_nameEdit->setText(m_nameShown);
}

// What the name field holds, as bytes: the name it was set to while it still shows that name;
// else the name of the folder shown that looks exactly like the text, when only one does; else
// the typed text itself.
std::string OpenDialogWindow::NameBytes() const
{
    const QString text = m_nameEdit->text();
    if (text == m_nameShown)
        return m_name;
    const std::string* lookalike = nullptr;
    for (const platform::FolderEntry& entry : m_entries) {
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
    const std::string name = NameBytes();
    if (name.empty()) {
        Activate(m_list->currentItem());
        return;
    }
    const std::string typedFolder = platform::ExtractFilePath(name);
    const std::string typedName = platform::ExtractFileName(name);
    const auto resolve = [this](const std::string& path) {
        return path.front() == platform::PathSeparator
                       ? path
                       : platform::FullPathName(m_folder + platform::PathSeparator + path);
    };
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
void OpenDialogWindow::Activate(QListWidgetItem* item)
{
    if (!item)
        return;
    const std::string name = item->data(EntryNameRole).toByteArray().toStdString();
    if (static_cast<platform::EntryKind>(item->data(EntryKindRole).toInt())
        == platform::EntryKind::Folder) {
        ShowFolder(name == ParentName ? ParentFolder(m_folder)
                                      : platform::FullPathName(m_folder + '/' + name));
        return;
    }
    m_chosen = platform::FullPathName(m_folder + '/' + name);
    accept();
}

// A file selected in the list becomes the name.
void OpenDialogWindow::Pick(QListWidgetItem* item)
{
    if (item
        && static_cast<platform::EntryKind>(item->data(EntryKindRole).toInt())
                   == platform::EntryKind::File)
        SetName(item->data(EntryNameRole).toByteArray().toStdString());
}

} // namespace ui

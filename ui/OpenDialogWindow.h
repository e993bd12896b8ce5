#pragma once

#include "platform/FileSystem.h"
#include "ui/DialogCompletion.h"
#include "ui/DialogFilter.h"
#include "ui/DialogNameField.h"
#include "ui/DialogPlaces.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QToolButton;
class QTreeView;

namespace ui {

class DialogEntryModel;
class FolderListing;

// The window of the open dialog. It reads folders through the file-system layer, so every name
// is listed and comes back in its own bytes, and it keeps no state beyond its own life: no
// settings file, no history from one use to the next.
//
// A confirmed name without wildcards is resolved against the folder shown (an absolute one is
// taken as it is; "~" and "$HOME" stand for the home folder) and returned, whether or not it
// exists; the name of a folder enters it; a name with "*" or "?" filters the list instead
// (EntryFilter). Hidden names are left out until Ctrl+H. Tab in the name field completes a
// typed name (TabCompletion).
//
// A folder is read on a worker thread (FolderListing): the dialog stays usable meanwhile and
// shows the busy cursor until the list is there. The "Look in" box shows the folder at once;
// a folder left before its list came never shows it. A folder that cannot be read is shown
// empty, the reason where the entries would be. The folder shown is watched: deleted, the
// dialog goes to the nearest folder left.
//
// Up (Alt+Up, Backspace in the list or in an empty name field) and Back (Alt+Left, the folders
// shown before in this use of the dialog) have small buttons beside "Look in"; the places (the
// home folder, the desktop's folders, mounted media, the clip's folder) are listed beside the
// entries and in the "Look in" box.
class OpenDialogWindow : public QDialog {
public:
    // fileName: a full path (bytes) or empty; the dialog opens in its folder (the nearest one
    // that is left, should it be gone), or in the working directory, and shows it in its name
    // field.
    OpenDialogWindow(QWidget* parent, const std::string& fileName);
    ~OpenDialogWindow() override;

    // After the dialog was accepted: the full path of the chosen or typed file, as bytes.
    const std::string& Chosen() const { return m_chosen; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Remember { Yes, No };

    void Lay(QToolButton* back, QToolButton* up, QPushButton* open, QPushButton* cancel);
    void Connect(QPushButton* open, QPushButton* cancel);
    // Goes to folder and has it read; Remember::Yes puts the folder left on the Back list.
    void ShowFolder(const std::string& folder, Remember remember = Remember::Yes);
    // What the worker read of m_folder.
    void ShowEntries(const std::shared_ptr<const std::vector<platform::FolderEntry>>& entries,
                     bool detailed, const std::string& problem);
    void ShowProblem(const std::string& problem);
    void PlaceProblem();
    void GoUp();
    void GoBack();
    // The folder shown is gone: to the nearest one left.
    void LeaveIfGone();
    void FillFolderCombo();
    void FillPlaces();
    void FillList();
    std::string NameBytes() const { return m_nameField.Bytes(*m_entries); }
    void Confirm();
    void Activate(const QModelIndex& index);
    void Pick(const QModelIndex& index);

    std::string m_folder; // full path, no trailing separator but at the root
    // m_folder's entries in the folder list's order (shared with the list's model); empty
    // until the worker has read them (m_entriesRead).
    std::shared_ptr<const std::vector<platform::FolderEntry>> m_entries =
            std::make_shared<const std::vector<platform::FolderEntry>>();
    bool m_entriesRead = false;
    std::vector<std::string> m_back; // the folders shown before, the newest last
    EntryFilter m_filter;
    std::vector<Place> m_places;
    std::string m_chosen;

    QComboBox* m_folderCombo;
    QToolButton* m_backButton = nullptr;
    QListWidget* m_placesList;
    QTreeView* m_list;
    QLabel* m_listMessage;
    DialogEntryModel* m_model;
    FolderListing* m_listing;
    QLineEdit* m_nameEdit;
    NameField m_nameField;
    TabCompletion* m_completion;
    QComboBox* m_typeCombo;
    QCheckBox* m_readOnly;
    QFileSystemWatcher* m_watch;
};

} // namespace ui

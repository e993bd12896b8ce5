#pragma once

#include "navigation/NameOrder.h"
#include "platform/FileSystem.h"
#include "ui/DialogPlaces.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QCompleter;
class QLineEdit;
class QModelIndex;
class QTreeView;

namespace ui {

class DialogEntryModel;
class FolderListing;

// The window of the open dialog. It reads folders through the file-system layer, so every name
// is listed and comes back in its own bytes, and it keeps no state beyond its own life: no
// settings file, no history.
//
// A confirmed name without wildcards is resolved against the folder shown (an absolute one is
// taken as it is; "~" and "$HOME" stand for the home folder) and returned, whether or not it
// exists; the name of a folder enters it; a name with "*" or "?" filters the list instead.
// Hidden names are left out until Ctrl+H.
//
// A folder is read on a worker thread (FolderListing): the dialog stays usable meanwhile and
// shows the busy cursor until the list is there. The "Look in" box shows the folder at once;
// a folder left before its list came never shows it.
class OpenDialogWindow : public QDialog {
public:
    // fileName: a full path (bytes) or empty; the dialog opens in its folder (the nearest one
    // that is left, should it be gone), or in the working directory, and shows it in its name
    // field.
    OpenDialogWindow(QWidget* parent, const std::string& fileName);

    // After the dialog was accepted: the full path of the chosen or typed file, as bytes.
    const std::string& Chosen() const { return m_chosen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFolder(const std::string& folder);
    // What the worker read of m_folder.
    void ShowEntries(const std::shared_ptr<const std::vector<platform::FolderEntry>>& entries,
                     bool detailed);
    void GoUp();
    void FillFolderCombo();
    void FillList();
    // Whether the list shows entry (a folder, or a file that matches the filter).
    bool Listed(const platform::FolderEntry& entry, bool showHidden) const;
    // A typed path against the folder shown.
    std::string Resolve(const std::string& path) const;
    bool Complete();
    void OfferCompletions(const std::string& typedFolder,
                          const std::vector<const platform::FolderEntry*>& candidates);
    // Sets the name field; SetTypedName as if the user had typed it (Tab completes it further).
    void SetName(const std::string& name);
    void SetTypedName(const std::string& name);
    std::string NameBytes() const;
    void Confirm();
    void Activate(const QModelIndex& index);
    void Pick(const QModelIndex& index);

    std::string m_folder; // full path, no trailing separator but at the root
    // m_folder's entries in the folder list's order (shared with the list's model); empty
    // until the worker has read them.
    std::shared_ptr<const std::vector<platform::FolderEntry>> m_entries =
            std::make_shared<const std::vector<platform::FolderEntry>>();
    std::vector<std::string> m_patterns;
    navigation::NameOrder m_order; // the folder list's, in the user's locale
    // The bytes that the name field stands for while it shows what it was last set to.
    std::string m_name;
    QString m_nameShown;
    bool m_nameTyped = false;   // edited by the user since it was last set from outside
    bool m_nameIsFolder = false; // a folder's name, picked in the list
    bool m_showHidden = false;
    std::vector<Place> m_places; // under the folder chain in the "Look in" box
    std::string m_chosen;

    QComboBox* m_folderCombo;
    QTreeView* m_list;
    DialogEntryModel* m_model;
    FolderListing* m_listing;
    QLineEdit* m_nameEdit;
    QComboBox* m_typeCombo;
    QCheckBox* m_readOnly;
    QCompleter* m_completer = nullptr; // made on first need
};

} // namespace ui

#pragma once

#include "platform/FileSystem.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace ui {

// The window of the open dialog. It reads folders through the file-system layer, so every name
// is listed and comes back in its own bytes, and it keeps no state beyond its own life: no
// settings file, no history.
//
// A confirmed name without wildcards is resolved against the folder shown (an absolute one is
// taken as it is) and returned, whether or not it exists; the name of a folder enters it; a name
// with "*" or "?" filters the list instead.
class OpenDialogWindow : public QDialog {
public:
    // fileName: a full path (bytes) or empty; the dialog opens in its folder (the nearest one
    // that is left, should it be gone), or in the working directory, and shows it in its name
    // field.
    OpenDialogWindow(QWidget* parent, const std::string& fileName);

    // After the dialog was accepted: the full path of the chosen or typed file, as bytes.
    const std::string& Chosen() const { return m_chosen; }

private:
    void ShowFolder(const std::string& folder);
    void FillFolderCombo();
    void FillList();
    void SetName(const std::string& name);
    std::string NameBytes() const;
    void Confirm();
    void Activate(QListWidgetItem* item);
    void Pick(QListWidgetItem* item);

    std::string m_folder; // full path, no trailing separator but at the root
    std::vector<platform::FolderEntry> m_entries;
    std::vector<std::string> m_patterns;
    // The bytes that the name field stands for while it shows what it was last set to.
    std::string m_name;
    QString m_nameShown;
    std::string m_chosen;

    QComboBox* m_folderCombo;
    QListWidget* m_list;
    QLineEdit* m_nameEdit;
    QComboBox* m_typeCombo;
    QCheckBox* m_readOnly;
};

} // namespace ui

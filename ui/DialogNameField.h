#pragma once

#include "platform/FileSystem.h"

#include <QString>

#include <string>
#include <vector>

class QLineEdit;

namespace ui {

// The open dialog's name field and the bytes it stands for. It shows names as ShownName does,
// so a name that is not UTF-8 cannot be read back from its text: the field keeps the bytes it
// was last set to and takes what the user typed after them as typed.
class NameField {
public:
    explicit NameField(QLineEdit& edit);
    NameField(const NameField&) = delete;
    NameField& operator=(const NameField&) = delete;

    // Sets the field from outside (the start, an entry picked in the list).
    void Set(const std::string& name);
    // Sets it as if the user had typed it (Tab completes it further).
    void SetTyped(const std::string& name);
    // An entry picked in the list: a folder's name means that folder, not a name in it.
    void SetPicked(const std::string& name, bool folder);

    // Edited by the user since it was last set from outside.
    bool Typed() const { return m_typed; }
    // It holds the name of a folder picked in the list.
    bool HoldsFolder() const { return m_folder; }
    bool Empty() const;

    // What the field holds, as bytes: the name it was set to while it still shows that name,
    // followed by what was typed after it; else the name of the folder shown (entries) that
    // looks exactly like the text, when only one does; else the typed text itself.
    std::string Bytes(const std::vector<platform::FolderEntry>& entries) const;

private:
    QLineEdit& m_edit;
    std::string m_name;
    QString m_shown;
    bool m_typed = false;
    bool m_folder = false;
};

} // namespace ui

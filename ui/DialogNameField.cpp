/*
 * Pairs the text on screen with the bytes behind it; Bytes compares the two to tell what the user
 * changed since the last Set.
 */
#include "ui/DialogNameField.h"

#include "ui/ShownName.h"

#include <QLineEdit>

namespace ui {

NameField::NameField(QLineEdit& edit) : m_edit(edit)
{
    // textEdited comes from user edits only, not from setText, so Set does not mark the field as
    // typed.
    QObject::connect(&m_edit, &QLineEdit::textEdited, &m_edit, [this] { m_typed = true; });
}

void NameField::Set(const std::string& name)
{
    m_name = name;
    m_shown = ShownName(name);
    m_edit.setText(m_shown);
    m_typed = false;
    m_folder = false;
}

void NameField::SetTyped(const std::string& name)
{
    // Set clears the flag, so it is raised afterwards.
    Set(name);
    m_typed = true;
}

void NameField::SetPicked(const std::string& name, bool folder)
{
    Set(name);
    m_folder = folder;
}

bool NameField::Empty() const { return m_edit.text().isEmpty(); }

std::string NameField::Bytes(const std::vector<platform::FolderEntry>& entries) const
{
    const QString text = m_edit.text();
    if (text == m_shown)
        return m_name;
    // An empty m_shown would be a prefix of any text and would bypass the search below.
    if (!m_shown.isEmpty() && text.startsWith(m_shown))
        return m_name + text.mid(m_shown.size()).toStdString();
    const std::string* lookalike = nullptr;
    for (const platform::FolderEntry& entry : entries) {
        if (ShownName(entry.name) != text)
            continue;
        if (lookalike)
            return text.toStdString();
        lookalike = &entry.name;
    }
    return lookalike ? *lookalike : text.toStdString();
}

} // namespace ui

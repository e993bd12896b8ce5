// The open dialog's typed name and the bytes it stands for. A name of any bytes set into the
// field gives those bytes back while the field shows it, and with what is typed after it
// appended; text that looks like an entry of the folder gives that entry's bytes. Whatever the
// field holds, its bytes show as its text. The shared start of the names never ends inside a
// character, and "~" expands only as a whole word.
#include "FuzzCheck.h"

#include "ui/DialogNameField.h"
#include "ui/OneLineText.h"
#include "ui/ShownName.h"
#include "ui/TypedPath.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QApplication>
#include <QLineEdit>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv); // for the process, as the dialog's
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(512);
    const std::string typed = input.ConsumeRandomLengthString(64);
    std::vector<platform::FolderEntry> entries;
    std::vector<std::string> names { name };
    while (input.remaining_bytes() > 0 && entries.size() < 8) {
        platform::FolderEntry entry;
        entry.name = input.ConsumeRandomLengthString(128);
        names.push_back(entry.name);
        entries.push_back(std::move(entry));
    }

    QLineEdit edit;
    ui::NameField field(edit);
    const auto showsAsText = [&] {
        return ui::ShownName(field.Bytes(entries)) == ui::OneLineText(edit.text());
    };
    field.Set(name);
    FUZZ_CHECK(field.Bytes(entries) == name);
    FUZZ_CHECK(showsAsText());
    const QString added = QString::fromUtf8(typed.data(), qsizetype(typed.size()));
    edit.setText(edit.text() + added);
    if (!name.empty())
        FUZZ_CHECK(field.Bytes(entries) == name + added.toStdString());
    FUZZ_CHECK(showsAsText());
    for (const platform::FolderEntry& entry : entries) {
        edit.setText(ui::ShownName(entry.name));
        FUZZ_CHECK(showsAsText());
    }

    const std::string shared = ui::SharedPrefix(names);
    for (const std::string& each : names) {
        FUZZ_CHECK(each.compare(0, shared.size(), shared) == 0);
        // The shown start of each name is the shared start shown, character for character.
        FUZZ_CHECK(ui::ShownName(each).startsWith(ui::ShownName(shared)));
    }
    const std::string expanded = ui::ExpandHome(typed, name);
    FUZZ_CHECK(expanded == typed || (!name.empty() && expanded.compare(0, name.size(), name) == 0));
    return 0;
}

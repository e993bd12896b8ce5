/*
 * Builds the German texts the exceptions carry and maps errno values to the codes behind them. A
 * file error takes its text from its code at construction; ErrorBoxText finishes a message for
 * display.
 */
#include "platform/Errors.h"

#include <cerrno>
#include <cstdio>

namespace platform {

namespace {
std::string OleText(int32_t code, const std::string& text)
{
    if (!text.empty())
        return text;
    char buffer[32];
    // The cast prints a negative code as its 32-bit pattern: -1 gives "OLE-Fehler FFFFFFFF".
    std::snprintf(buffer, sizeof buffer, "OLE-Fehler %.8X", static_cast<uint32_t>(code));
    return buffer;
}
} // namespace

EOleSysError::EOleSysError(int32_t code, const std::string& text)
    : Exception(OleText(code, text)), m_code(code)
{
}

EInOutError::EInOutError(int code) : Exception(InOutErrorText(code)), m_code(code) { }

std::string InOutErrorText(int code)
{
    switch (code) {
    case 2: return "Datei nicht gefunden";
    case 3: return "Ungültiger Dateiname";
    case 4: return "Zu viele Dateien geöffnet";
    case 5: return "Dateizugriff verweigert";
    case 100: return "Lesen nach Dateiende (EOF)";
    case 101: return "Kapazität der Diskette/Festplatte erschöpft";
    case 106: return "Ungültige numerische Eingabe";
    default: return "I/O-Fehler " + std::to_string(code);
    }
}

int InOutCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: return 4;
    case EACCES:
    case EPERM: return 5;
    case ENOSPC: return 101;
    // Other errno values pass through unchanged and share the number range of the codes above.
    default: return err;
    }
}

std::string ErrorBoxText(const std::string& message)
{
    // Compared as unsigned, or a UTF-8 byte above 0x7F could count as negative and lose its full
    // stop. "!" (33) and ")" (41) lie below "." (46) and get none; "?" (63) does.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + '.';
}

EStringListError ListIndexError(int index)
{
    return EStringListError("Der Index der Liste überschreitet das Maximum (" + std::to_string(index)
                            + ")");
}

} // namespace platform

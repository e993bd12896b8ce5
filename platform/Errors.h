#pragma once

#include <cstdint>
#include <exception>
#include <string>

// The viewer's failures travel as exceptions of these classes. None may cross a Qt frame:
// every handler runs behind ui::Guard, which shows the error box.
// Messages are UTF-8.
namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) { }
    const std::string& Message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// A tested media or device operation failed. ErrorCode is the layer's own negative code.
class EOleSysError : public Exception {
public:
    // An empty text becomes "OLE-Fehler %.8x".
    EOleSysError(int32_t code, const std::string& text);
    int32_t ErrorCode() const { return m_code; }

private:
    int32_t m_code;
};

// A file-system operation failed. ErrorCode uses the classic codes (2 not found, 3 bad path,
// 4 too many files, 5 access denied, 101 disk full) or errno where none fits.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode() const { return m_code; }

private:
    int m_code;
};

class EConvertError : public Exception {
    using Exception::Exception;
};
class EStringListError : public Exception {
    using Exception::Exception;
};
class EIntfCastError : public Exception {
    using Exception::Exception;
};
class EOutOfResources : public Exception {
    using Exception::Exception;
};
// Silent abort: ends the handler without an error box.
class EAbort : public Exception {
    using Exception::Exception;
};

// The text an EInOutError carries for a code ("Datei nicht gefunden", ..., "I/O-Fehler %d").
std::string InOutErrorText(int code);

// Maps errno to the code an EInOutError carries.
int InOutCodeFromErrno(int err);

// The error box text: the message with a full stop appended, unless it is empty or its last
// character's code is at most that of the full stop.
std::string ErrorBoxText(const std::string& message);

// The list-index error of the folder list, with the index in decimal.
EStringListError ListIndexError(int index);

} // namespace platform

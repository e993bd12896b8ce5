#pragma once

#include <QLocale>

#include <ctime>
#include <string>

namespace playback {

// The date line: the file's last-write time in local time, the date in the locale's short
// format, then, unless it is exactly midnight, a blank and the time in the locale's long
// format without a time-zone field. Any year and odd seconds are shown as they are.
// Throws EConvertError ("Ungültiges Argument für Datumskodierung") when the file has gone or
// is not a regular file.
std::string FileDateText(const std::string& path);

// The text for a given time; split out so that it can be checked for any locale.
std::string DateTimeText(std::time_t lastWrite, const QLocale& locale);

// The locale's long time format with the time-zone field and the brackets it leaves empty
// removed.
QString LongTimeFormatWithoutZone(const QLocale& locale);

} // namespace playback

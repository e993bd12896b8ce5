/*
 * Turns a file's last-write time into display text: FileDateText reads the time, DateTimeText
 * formats date and time, and LongTimeFormatWithoutZone supplies the time format with its zone
 * field cut out.
 */
#include "playback/FileDateText.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <QDateTime>
#include <QRegularExpression>

namespace playback {

QString LongTimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        // Quotes enclose literal text, where a t is no zone field and stays; a doubled quote flips
        // the state twice and so changes nothing.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    // Cutting the field turns "HH:mm:ss (t)" into "HH:mm:ss ()"; removing the brackets leaves a
    // trailing blank, which simplified() trims.
    static const QRegularExpression emptyBrackets(QStringLiteral("\\(\\s*\\)|\\[\\s*\\]"));
    result.remove(emptyBrackets);
    return result.simplified();
}

std::string DateTimeText(std::time_t lastWrite, const QLocale& locale)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(lastWrite, Qt::LocalTime);
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0, 0))
        text += u' ' + locale.toString(when.time(), LongTimeFormatWithoutZone(locale));
    return text.toStdString();
}

std::string FileDateText(const std::string& path)
{
    const std::optional<std::time_t> lastWrite = platform::LastWriteTime(path);
    if (!lastWrite)
        throw platform::EConvertError("Ungültiges Argument für Datumskodierung");
    // The user's formats as they were when the program started.
    static const QLocale locale = QLocale::system();
    return DateTimeText(*lastWrite, locale);
}

} // namespace playback

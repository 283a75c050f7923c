#pragma once
// Texts that become part of one line of a text file: a settings file's section names, keys and
// values, and the log's messages. Such a text may come from anywhere (the command line, the
// environment, another program), and a line break inside it would end the line early and let the
// rest pass for lines of their own: a section of the settings file, a forged entry of the log.
// So before such a text is written, every control character in it is replaced by a character
// that shows it, and the text stays on its one line:
//
//   U+0000..U+001F (line feed, carriage return, tab, escape ...)  ->  U+2400..U+241F, the
//                   Unicode control pictures: "\n" becomes "␊", "\r" "␍", "\t" "␉"
//   U+007F (delete)                                               ->  U+2421 "␡"
//   U+0080..U+009F (C1 controls, next line U+0085 among them),
//   U+2028 (line separator), U+2029 (paragraph separator)        ->  U+FFFD "�"
//
// Any other text is left exactly as it is, so that ordinary texts keep their bytes in the files.
// The replacement is not undone on reading: a control character has no place in these files.
//
// A settings file replaces only the characters below U+0020: the stored form of a server's
// password is scrambled by shifting each character, and an ordinary password's stored form holds
// delete and the C1 range as ordinary characters (an "s" in twelfth place is stored as U+007F).
// Those never end a line of the file, which breaks only at carriage returns and line feeds.
#include <QString>
#include <QStringView>

enum class ControlCharacters { BelowSpace, All };

// True for the characters that VisibleControlCharacters replaces.
inline bool IsHiddenControlCharacter(QChar c, ControlCharacters which = ControlCharacters::All)
{
    const char16_t u = c.unicode();
    if (u < 0x20)
        return true;
    return which == ControlCharacters::All && ((u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029);
}

// `text` with every control character of `which` replaced by the character that shows it.
inline QString VisibleControlCharacters(const QString &text, ControlCharacters which = ControlCharacters::All)
{
    qsizetype first = 0;
    while (first < text.size() && !IsHiddenControlCharacter(text.at(first), which))
        ++first;
    if (first == text.size())
        return text;
    QString visible = text;
    for (qsizetype i = first; i < visible.size(); ++i) {
        const char16_t u = visible.at(i).unicode();
        if (u < 0x20)
            visible[i] = QChar(char16_t(0x2400 + u));
        else if (u == 0x7F && which == ControlCharacters::All)
            visible[i] = QChar(char16_t(0x2421));
        else if (IsHiddenControlCharacter(visible.at(i), which))
            visible[i] = QChar(QChar::ReplacementCharacter);
    }
    return visible;
}

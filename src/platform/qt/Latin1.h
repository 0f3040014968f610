#pragma once
#include <QString>
#include <string>

// Texts are 8-bit inside the program; conversion happens at the window boundary only.
inline QString ToQt(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQt(const QString& s) {
    QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

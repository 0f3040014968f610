#pragma once
#include <QFile>
#include <QString>
#include <string>

// File names are bytes in the system's file-name encoding, not 8-bit text: they cross into and
// out of the windows through that encoding, never through Latin-1.
inline QString PathToQt(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}
inline std::string PathFromQt(const QString& name) {
    QByteArray b = QFile::encodeName(name);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

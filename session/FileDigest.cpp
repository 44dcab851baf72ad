#include "FileDigest.h"

#include <QCryptographicHash>
#include <sys/stat.h>

#include "files/FileReader.h"

namespace quorvale {

FileDigest Sha256OfFile(const std::string& path)
{
    struct stat status { };
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return {};
    auto opened = FileReader::Open(path);
    if (auto* error = std::get_if<std::string>(&opened)) return { std::nullopt, *error };
    FileReader& reader = std::get<FileReader>(opened);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (std::string_view chunk = reader.Read(); !chunk.empty(); chunk = reader.Read())
        hash.addData(QByteArrayView(chunk.data(), qsizetype(chunk.size())));
    if (reader.Error()) return { std::nullopt, reader.Error() };
    return { hash.result().toHex().toStdString(), std::nullopt };
}

std::string Sha256Of(std::string_view bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace quorvale

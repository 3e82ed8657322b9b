// "MultiConnect.Dat": the register server's login, plain lines. The program appends the login it
// used and saves the file, so the next start must read the same login from the grown file.
#include "data/ConnectionSettings.h"
#include "fuzz/FuzzSupport.h"
#include "services/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzsupport::bytesOf(data, size);
    // A file in another encoding is refused as a whole; code page 1256 text is read as it is.
    QString why;
    if (!textfile::isCodePageText(bytes, &why)) {
        FUZZ_REQUIRE(!why.isEmpty());
        return 0;
    }
    const QStringList lines = textfile::splitLines(textfile::decode(bytes));
    const auto login = connsettings::registerLogin(lines);
    FUZZ_REQUIRE(login.has_value() == (lines.size() >= 4));
    if (!login)
        return 0;
    FUZZ_REQUIRE(login->server == lines.at(0) && login->database == lines.at(1) &&
                 login->userName == lines.at(2) && login->password == lines.at(3));

    const QStringList grown =
        lines + QStringList{login->server, login->database, login->userName, login->password};
    const auto again =
        connsettings::registerLogin(textfile::splitLines(textfile::decode(textfile::linesBytes(grown))));
    FUZZ_REQUIRE(again.has_value());
    FUZZ_REQUIRE(again->server == login->server && again->database == login->database &&
                 again->userName == login->userName && again->password == login->password);
    return 0;
}

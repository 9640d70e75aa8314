#include "platform/local_channel.h"

#include <windows.h>

#include <sddl.h>

namespace platform {

QString localChannelName(const QString&, const QString& name) {
    // A named pipe has no folder; Qt opens it to its user only when asked to
    // (QLocalServer::UserAccessOption).
    return name;
}

QString userTag() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    QString out;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(qsizetype(size), '\0');
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.constData());
        wchar_t* text = nullptr;
        if (::ConvertSidToStringSidW(user->User.Sid, &text)) {
            out = QString::fromWCharArray(text);
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return out;
}

} // namespace platform

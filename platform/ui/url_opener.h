#pragma once
// Opening a web page in the user's browser through the desktop's default
// handler for the URL, never through a shell.
#include <string_view>

namespace lyravox {

// Whether the URL is an absolute http or https URL that a browser may be given.
bool IsWebUrl(std::string_view url);

// Hands an http or https URL to the desktop's default handler; call on the
// user-interface thread. False for any other URL or when nothing took it.
bool OpenUrlInBrowser(std::string_view url);

}  // namespace lyravox

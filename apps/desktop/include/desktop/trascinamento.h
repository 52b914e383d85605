// Files dragged onto the window: the shell receives them as a text/uri-list and hands the page
// their absolute paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::desktop {

// The local paths of a text/uri-list (RFC 2483): each "file:" URI of this machine, its
// percent-escapes decoded; comment lines, other schemes, other hosts and URIs that do not name
// an absolute path are left out.
std::vector<std::string> percorsi_trascinati(std::string_view elenco);

}  // namespace mirvessa::desktop

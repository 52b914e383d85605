// Inside the file layer and its tests.
#pragma once

namespace mirvessa::file_posix::interno {

// Tests only: false makes every new file take a named temporary from the start, as on a file
// system that has no unnamed files.
void usa_file_anonimi(bool usa);

}  // namespace mirvessa::file_posix::interno

// Huge pages for the large buffers of a scan: the text read for it and the copies of it the engine
// makes in full (the stitched view).
//
// Such a buffer is filled once and then walked end to end by every recogniser. In 4 KiB pages a
// text of 16 MiB costs the kernel 4096 page faults to fill and each walk thousands of TLB misses;
// in 2 MiB pages, eight and a few. The kernel is only advised: where it offers no huge pages, or
// declines, nothing changes but the speed.
//
// Pure as far as the program can tell (no byte of the buffer changes); safe from any thread.
#pragma once

#include <cstddef>

namespace mirvessa::detection {

// Advises huge pages for the whole 2 MiB pages inside [inizio, inizio + byte). To be called on a
// freshly allocated buffer before it is written: the pages already touched keep their size.
void consiglia_pagine_grandi(char* inizio, std::size_t byte);

}  // namespace mirvessa::detection

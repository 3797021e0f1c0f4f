// Memory for Brotli decoders. A decoder's own buffers (its ring buffer above all) are about as
// large as the file it decodes. Freed after every answer and asked for again by the next, they
// make the heap give pages back to the system and fault them in again each time, which costs
// about as much as a third of the decoding. Each thread therefore keeps a few of the large blocks
// for its next decoder; the answers themselves still get fresh buffers.
#pragma once

#include <cstddef>

namespace launcher::assets {

// brotli_alloc_func and brotli_free_func for BrotliDecoderCreateInstance (`opaque` unused).
void* allocateDecoderMemory(void* opaque, std::size_t size);
void releaseDecoderMemory(void* opaque, void* address);

} // namespace launcher::assets

#pragma once
// The table of libdeflate's functions (see Deflate.h), for the files that
// call them; compiled against libdeflate's header, which gives the types.
#include <libdeflate.h>

#include "platform/core/Deflate.h"

#define DQ_DEFLATE_FUNCTIONS(X) \
    X(libdeflate_adler32) X(libdeflate_alloc_compressor) X(libdeflate_free_compressor) \
    X(libdeflate_zlib_compress_bound) X(libdeflate_zlib_compress) X(libdeflate_alloc_decompressor) \
    X(libdeflate_free_decompressor) X(libdeflate_zlib_decompress)

struct TDQDeflateLibrary
{
#define DQ_DEFLATE_ENTRY(name) decltype(&::name) name = nullptr;
    DQ_DEFLATE_FUNCTIONS(DQ_DEFLATE_ENTRY)
#undef DQ_DEFLATE_ENTRY
};

// The table, the library opened on the first call; null when it cannot be
// opened (DQDeflateLibraryError says why): the caller does the work through
// zlib then. A table handed out stays valid for the life of the process.
const TDQDeflateLibrary *DQDeflateLibrary();

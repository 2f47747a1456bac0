// A Shoutcast server's XML administration page.
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"
#include "fuzz/RelayFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An inactive relay still counting viewers after an answer, or an empty status, aborts the
    // run.
    return kelvo::fuzz::readAnswer(kelvo::fuzz::relayOfKind<kelvo::TRelay_Shoutcast>({}), data,
                                   size);
}

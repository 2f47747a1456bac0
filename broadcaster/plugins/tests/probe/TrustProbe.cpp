// A library the trust tests load; each build of it answers its own number.
extern "C" __attribute__((visibility("default"))) int kelvoTrustProbe()
{
    return KELVO_PROBE_VALUE;
}

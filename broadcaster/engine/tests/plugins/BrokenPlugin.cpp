// A library in the plugins folder that is no plug-in: it lacks the info
// procedure.
extern "C" __attribute__((visibility("default"))) int SomethingElse()
{
    return 42;
}

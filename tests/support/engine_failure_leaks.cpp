// An engine error unwinds a step while the engine holds one of its job
// records (80 bytes) in hand; nothing can reach the record again, so it
// stays allocated for good, once per failure. Tests that make the engine
// fail on purpose link this, so that LeakSanitizer knows that one leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:dxtemplateThreadingImplementation*PreallocateJobInfos\n";
}

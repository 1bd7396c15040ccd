// How jemalloc, the command line's allocator, is set up (it reads this at its start): four
// arenas, enough for the run's threads with their own caches in front, and freed pages handed
// back to the system after two seconds, so that memory follows what a long run holds now.
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables,readability-identifier-naming)
const char* malloc_conf = "narenas:4,dirty_decay_ms:2000,muzzy_decay_ms:0";
}

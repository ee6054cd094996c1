// The user's settings: owned here, declared in settings.h.
#include "driver/settings.h"

EngineSettings settings;

void set_search_threads(int count) {
  settings.threads = count < 1 ? 1 : count > MAX_THREADS ? MAX_THREADS : count;
}

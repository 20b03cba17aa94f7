#pragma once

// A file-size limit (ulimit -f) must end a save with a reported write
// failure, not end the program without a word: the signal the system sends
// when a write crosses the limit is ignored, so the write fails with EFBIG
// instead. Called first thing by both programs.
void ignoreFileSizeSignal();

/*
 * Plug-ins that do not fit the game they are asked to start, written in plain
 * C against the public header:
 *   STUB_NO_START    names the game from "GameId.txt" but has no Start export;
 *   STUB_OTHER_GAME  always names game -5 and would start nothing.
 */
#include <orvanta/update_game.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(STUB_NO_START)
ORVANTA_UPDATE_GAME_EXPORT int32_t GetGameID(const char* folder) {
  char path[4096];
  char text[32] = {0};
  FILE* file;
  if (snprintf(path, sizeof path, "%s/GameId.txt", folder) >= (int)sizeof path) {
    return 0;
  }
  file = fopen(path, "re");
  if (file == NULL) {
    return 0;
  }
  if (fgets(text, sizeof text, file) == NULL) {
    text[0] = '\0';
  }
  fclose(file);
  return (int32_t)strtol(text, NULL, 10);
}
#elif defined(STUB_OTHER_GAME)
ORVANTA_UPDATE_GAME_EXPORT int32_t GetGameID(const char* folder) {
  (void)folder;
  return -5;
}

ORVANTA_UPDATE_GAME_EXPORT int32_t Start(int32_t first, int32_t second, int32_t language, const char* folder,
                                         OrvantaTextCallback onMessage, OrvantaTextCallback onStatusText,
                                         OrvantaProgressCallback onProgress, OrvantaTextCallback onReplace,
                                         const char* token) {
  (void)first;
  (void)second;
  (void)language;
  (void)folder;
  (void)token;
  onMessage.function(onMessage.context, "the wrong game's plug-in was started");
  (void)onStatusText;
  (void)onProgress;
  (void)onReplace;
  return 0;
}
#else
#error "choose STUB_NO_START or STUB_OTHER_GAME"
#endif

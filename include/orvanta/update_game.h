/*
 * Orvanta updater plug-in interface.
 *
 * Every game the Orvanta client installs carries an updater plug-in in its game
 * folder: a shared library named "UpdateGame.so" (ORVANTA_UPDATE_GAME_FILE),
 * written by the game's maker. The client never starts a game's program itself.
 * To start a game it loads the plug-in, asks it which game it belongs to, and
 * calls its Start function, which brings the game's files up to date, starts the
 * game and returns. While Start runs, the plug-in reports to the player through
 * four callbacks, and it may ask to be replaced by a newer copy of itself.
 *
 * This header is all a game maker needs. It is plain C (C99 or later; C++ too)
 * and has no dependency beyond <stdint.h>.
 *
 *
 * THE FILE
 *
 *   - Name: "UpdateGame.so", directly in the game's folder (the folder the
 *     client installed the game into, or the folder the player pointed the
 *     client at when adding an installed game).
 *   - Form: an ELF shared object for the client's platform (Linux x86-64,
 *     glibc), built position-independent (-fPIC -shared). Link what it needs
 *     (for C++, the system's libstdc++); the client loads it with
 *     dlopen(RTLD_NOW | RTLD_LOCAL), so every symbol must resolve at load time
 *     and the plug-in's symbols are not seen by anything else.
 *   - Exports: exactly the two functions declared below, unmangled, with
 *     default visibility: "GetGameID" and "Start". Define them with
 *     ORVANTA_UPDATE_GAME_EXPORT (this header declares them extern "C" for C++).
 *     Building with -fvisibility=hidden is recommended, so nothing else leaks.
 *   - Calling convention: the platform's default C calling convention (the
 *     System V AMD64 ABI). No exception may leave either function or any
 *     callback, in either direction.
 *
 *
 * LOAD, CALL, UNLOAD
 *
 * The client loads the library for one use and unloads it (dlclose) right
 * after:
 *
 *   - When the player adds an already installed game: load, GetGameID, unload.
 *     Start is not called.
 *   - When the player starts a game: load, GetGameID, and when the id is the
 *     game's, Start; unload once Start has returned.
 *
 * Both functions are called on a thread of the client that is not its UI
 * thread. The two uses may overlap (the player adds the folder of a game that
 * is being started), and the system then shares one loaded copy between them,
 * so GetGameID must not touch state that Start changes. Because the library is
 * unloaded after each use:
 *
 *   - Keep no state between loads in memory; every load starts afresh.
 *   - Before Start returns, end (join) every thread the plug-in started and
 *     undo every registration with the process (signal handlers, atexit, thread
 *     keys). Code of an unloaded library that still runs crashes the client.
 *   - The library must really unload, or a replacement (below) takes effect
 *     only at the client's next run: do not link with -z nodelete, and build C++
 *     code with -fno-gnu-unique (GCC), since STB_GNU_UNIQUE symbols make a
 *     library impossible to unload.
 *
 *
 * TEXTS
 *
 * Every text crossing this interface is a NUL-terminated narrow string.
 *
 *   - Status texts and messages (onStatusText, onMessage): UTF-8. They are shown
 *     to the player as they are, in the language the plug-in picks; the
 *     `language` argument of Start says which language the player chose.
 *   - File system texts (the game folder, the replacement path of onReplace):
 *     the system's code page, that is the bytes the file system functions take
 *     (the charset of the process locale, UTF-8 on ordinary systems).
 *   - The token: the text the platform's service issued (printable ASCII in
 *     practice), possibly empty.
 *
 * A NULL text given to a callback counts as the empty text.
 *
 *
 * OWNERSHIP AND LIFETIME
 *
 *   - `folder` (GetGameID, Start) and `token` (Start) belong to the client and
 *     stay valid until the function they were passed to returns. Copy them to
 *     keep them longer. Never write through them.
 *   - Texts the plug-in passes to a callback belong to the plug-in. The client
 *     copies what it needs before the callback returns, so the plug-in may free
 *     or reuse the text right after the call.
 *   - The callback structures are passed by value; the function pointers and
 *     their `context` values may be copied freely and are valid from the start of
 *     Start until Start returns, and not after. Always pass the structure's own
 *     `context` as the first argument of its `function`.
 *
 *
 * CALLBACKS AND THREADS
 *
 *   - Each of the four callbacks may be called any number of times, in any
 *     order, from any thread (the thread that called Start or threads of the
 *     plug-in's own), also from several threads at once, from the moment Start
 *     is entered until Start returns. They are never valid after Start has
 *     returned: the client ignores calls that arrive later, but by then it may
 *     have unloaded the library, so a thread of the plug-in still running would
 *     crash.
 *   - Before Start returns, make sure no callback call is still in progress on
 *     another thread (join the threads that make them).
 *   - A callback does not return until the client has dealt with it. onMessage
 *     shows a message box and may not return until the player has closed it;
 *     the others return quickly.
 *   - Do not call GetGameID or Start from inside a callback.
 *
 *
 * A SMALL PLUG-IN
 *
 *   #include <orvanta/update_game.h>
 *
 *   ORVANTA_UPDATE_GAME_EXPORT int32_t GetGameID(const char* folder) {
 *     (void)folder;
 *     return 12;
 *   }
 *
 *   ORVANTA_UPDATE_GAME_EXPORT int32_t Start(int32_t first, int32_t second, int32_t language,
 *                                            const char* folder, OrvantaTextCallback onMessage,
 *                                            OrvantaTextCallback onStatusText,
 *                                            OrvantaProgressCallback onProgress,
 *                                            OrvantaTextCallback onReplace, const char* token) {
 *     onStatusText.function(onStatusText.context, "Checking game files");
 *     onProgress.function(onProgress.context, 0);
 *     ... bring the files in `folder` up to date, reporting progress ...
 *     onProgress.function(onProgress.context, ORVANTA_PROGRESS_COMPLETE);
 *     ... start the game's program in its own session (for example through
 *         posix_spawn of "setsid --fork"), hand it `token` through its
 *         environment or a pipe, and do not wait for it ...
 *     return 0;
 *   }
 *
 * built with:  cc -std=c99 -shared -fPIC -fvisibility=hidden -o UpdateGame.so plugin.c
 */
#ifndef ORVANTA_UPDATE_GAME_H
#define ORVANTA_UPDATE_GAME_H

#include <stdint.h>

#ifdef __cplusplus
#define ORVANTA_UPDATE_GAME_EXTERN_C extern "C"
#else
#define ORVANTA_UPDATE_GAME_EXTERN_C
#endif

/* Marks the two exports: unmangled names, default visibility. */
#define ORVANTA_UPDATE_GAME_EXPORT ORVANTA_UPDATE_GAME_EXTERN_C __attribute__((visibility("default")))

/* The plug-in's file name in the game folder, and its two export names. */
#define ORVANTA_UPDATE_GAME_FILE "UpdateGame.so"
#define ORVANTA_GET_GAME_ID_EXPORT "GetGameID"
#define ORVANTA_START_EXPORT "Start"

/* The progress scale of onProgress: 0 is nothing done, 200 is complete. */
#define ORVANTA_PROGRESS_COMPLETE 200

#ifdef __cplusplus
extern "C" {
#endif

/*
 * A callback taking a text: call `function(context, text)`.
 */
typedef struct OrvantaTextCallback {
  void (*function)(void* context, const char* text);
  void* context;
} OrvantaTextCallback;

/*
 * A callback taking a number: call `function(context, value)`.
 */
typedef struct OrvantaProgressCallback {
  void (*function)(void* context, int32_t value);
  void* context;
} OrvantaProgressCallback;

/*
 * GetGameID: which game this plug-in belongs to.
 *
 *   folder  the game's folder as the client knows it (system code page, as a
 *           rule without a trailing "/"), valid until GetGameID returns.
 *
 * Returns the game's id on the platform. The client starts the game only when
 * this id is the one of the game the player started; for an added game, it
 * registers the folder under this id. It must not block for long and must not
 * start anything.
 */
typedef int32_t (*OrvantaGetGameIdFunction)(const char* folder);

/*
 * Start: bring the game up to date, start it, return.
 *
 *   first, second  reserved; the client passes 1 for both.
 *   language       the row of the player's language:
 *                    0 Simplified Chinese, 1 Traditional Chinese, 2 English,
 *                    3 Korean, 4 Malay, 5 Thai, 6 Indonesian, 7 Vietnamese.
 *   folder         the game's folder, exactly as given to GetGameID.
 *   onMessage      shows a UTF-8 text to the player in a message box (titled
 *                  with the client's "remind" text). Returns when the player
 *                  has closed it.
 *   onStatusText   sets the one-line UTF-8 status text the client shows under
 *                  the game's start progress bar. The text stays until the
 *                  next one, also after Start has returned.
 *   onProgress     sets the start progress bar, 0 to ORVANTA_PROGRESS_COMPLETE
 *                  (200). The value stays until the next one.
 *   onReplace      asks the client to replace this plug-in by the file at the
 *                  given path (system code page; absolute, or relative to the
 *                  client's working folder, so prefer absolute). Only the last
 *                  call before Start returns counts; an empty path withdraws
 *                  the request. See REPLACEMENT below.
 *   token          the player's current access token for the platform's
 *                  service, as text; may be empty. Hand it to the game so it
 *                  can sign the player in. Keep it secret: never write it to a
 *                  file, a log or a command line.
 *
 * Start blocks the client's launch of this game (not the client itself) until
 * it returns. While it runs the client shows the game as busy with the status
 * text and progress reported; when it returns the game is shown as idle again.
 * Start itself should return once the game's program has been started; the game
 * must not be a child that the plug-in waits for. The result is not used;
 * return 0.
 *
 * REPLACEMENT
 *
 * When Start returns with a replacement requested (a non-empty path), the
 * client unloads the plug-in, clears the status text, waits 500 ms, copies the
 * file at the path over "UpdateGame.so" (the copy gets that file's permission
 * bits),
 * waits 200 ms, deletes the file at the path, and starts over: it loads the new
 * "UpdateGame.so", calls its GetGameID (which must still name the game) and
 * then its Start. So ship the new copy next to the game (for example as
 * "UpdateGame.new.so" in the game folder), request it, and return without
 * starting the game: the new copy will start it. The client replaces a
 * plug-in at most 3 times in one launch; a fourth request ends the launch
 * without replacing. A failed copy or delete is not reported: the launch
 * starts over with the file as it is.
 */
typedef int32_t (*OrvantaStartFunction)(int32_t first, int32_t second, int32_t language, const char* folder,
                                        OrvantaTextCallback onMessage, OrvantaTextCallback onStatusText,
                                        OrvantaProgressCallback onProgress, OrvantaTextCallback onReplace,
                                        const char* token);

#ifdef __cplusplus
}
#endif

/*
 * The exports a plug-in defines, with exactly these signatures:
 *
 *   ORVANTA_UPDATE_GAME_EXPORT int32_t GetGameID(const char* folder) { ... }
 *   ORVANTA_UPDATE_GAME_EXPORT int32_t Start(int32_t first, ...) { ... }
 *
 * The declarations below let the compiler check them. The client, which only
 * looks the exports up, defines ORVANTA_UPDATE_GAME_HOST to leave them out.
 */
#ifndef ORVANTA_UPDATE_GAME_HOST
ORVANTA_UPDATE_GAME_EXPORT int32_t GetGameID(const char* folder);
ORVANTA_UPDATE_GAME_EXPORT int32_t Start(int32_t first, int32_t second, int32_t language, const char* folder,
                                         OrvantaTextCallback onMessage, OrvantaTextCallback onStatusText,
                                         OrvantaProgressCallback onProgress, OrvantaTextCallback onReplace,
                                         const char* token);
#endif

#endif /* ORVANTA_UPDATE_GAME_H */

#pragma once

// The store's index of every lyric on this computer, made with the store and kept up to date
// by it; read from its saved file when the store starts.

class AppStore;
class LyricsSearch;

LyricsSearch *lyricsSearchOf(const AppStore &store);

// Every text the tool writes, as its exact bytes. The Japanese ones are Shift_JIS;
// the readable text stands beside each in a comment. Literals are split where a
// hex escape would otherwise swallow the letter behind it.
#ifndef D88CUT_MESSAGES_H
#define D88CUT_MESSAGES_H

// "Usage: %s [d88file] (DiskNo.)\n"
constexpr char kUsageMessage[] = "Usage: %s [d88file] (DiskNo.)\n";

// Program name for the usage line when the argument vector holds none.
constexpr char kDefaultProgramName[] = "d88cut";

// "ファイルをオープンできません.\n" (the file cannot be opened)
constexpr char kOpenFailedMessage[] =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";

// "cutting ... %s\n", one line per output file, on standard output
constexpr char kProgressLine[] = "cutting ... %s\n";

// "%s: 読み込めないセクタがありました.\n" (some sectors could not be read)
constexpr char kUnreadableSectorsMessage[] =
    "%s: \x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8\x82\xA2\x83Z\x83N\x83^\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n";

// "%s: ファイルに書き込めません.\n" (the file cannot be written)
constexpr char kWriteFailedMessage[] =
    "%s: \x83t\x83@\x83" "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n";

// Recognition messages, indexed by DiskKind.
constexpr const char* kRecognitionMessages[] = {
    nullptr,
    // "オープニングディスクを認識しました.\n"
    "\x83I\x81[\x83v\x83j\x83\x93\x83O\x83" "f\x83" "B\x83X\x83N\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    // "キャラクターディスク(Real)を認識しました.\n"
    "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83" "f\x83" "B\x83X\x83N(Real)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    // "キャラクターディスク(Fantasy)を認識しました.\n"
    "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83" "f\x83" "B\x83X\x83N(Fantasy)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    // "マップディスク1(Glassland)を認識しました.\n"
    "\x83}\x83" "b\x83v\x83" "f\x83" "B\x83X\x83N1(Glassland)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    // "マップディスク2(Castle)を認識しました.\n"
    "\x83}\x83" "b\x83v\x83" "f\x83" "B\x83X\x83N2(Castle)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    // "マップディスク3(Moon Hill)を認識しました.\n"
    "\x83}\x83" "b\x83v\x83" "f\x83" "B\x83X\x83N3(Moon Hill)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
};

#endif

#pragma once
// Shared by the import and native-file benchmarks: generated files of a
// realistic shape, a bare Xerces SAX parse as the yardstick, wall-clock
// medians and the peak memory of one piece of work.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "fendcore/base/System.h"
#include "import/SAXPipeline.h"
#include "bench/WordPicker.h"

namespace bench {

// Seven letters a..z from i by a multiplicative hash: a word of its own
// for every i, in no order of the i's.
inline std::string HashedWord(uint32_t i) {
  std::string w;
  uint32_t x = i * 2654435761u;
  for (int k = 0; k < 7; ++k) {
    w += (char)('a' + x % 26);
    x /= 26;
  }
  return w;
}

// A file under /tmp removed at exit. Made with a name, it lies in a folder
// of its own, beside the files a file of that kind names (a DTD), and when
// NOMYRA_BENCH_KEEP_DIR names a folder it is written there and kept, so the
// same file can be opened in the program.
struct tsTempFile {
  std::string path;
  std::string dir;                  // the folder of its own, if any
  std::vector<std::string> beside;  // files made beside it
  bool keep = false;
  explicit tsTempFile(const char* suffix) {
    char name[] = "/tmp/nomyra-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::remove(name);
    path = std::string(name) + suffix;
  }
  explicit tsTempFile(const std::string& fileName, const std::vector<std::string>& besideNames) {
    const char* kept = getenv("NOMYRA_BENCH_KEEP_DIR");
    if (kept && *kept) {
      keep = true;
      dir = kept;
    } else {
      char name[] = "/tmp/nomyra-bench-XXXXXX";
      if (mkdtemp(name)) dir = name;
    }
    path = dir + "/" + fileName;
    for (const std::string& b : besideNames) {
      beside.push_back(dir + "/" + b);
      std::ofstream(beside.back(), std::ios::binary);  // empty
    }
  }
  ~tsTempFile() {
    if (keep) return;
    std::remove(path.c_str());
    for (const std::string& b : beside) std::remove(b.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }
  long long Size() const {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? (long long)in.tellg() : 0;
  }
};

// A TBX termbase shaped like a real export (about 600 bytes a concept): a
// header with title, source and encoding description; concepts with an id
// and a subject field, now and then a concept note; two languages each, a
// third in every third concept; a definition in half the language sets;
// terms with an id, part of speech, term type and administrative status, a
// context sentence in some, a second (synonym) term in every tenth language
// set.
// Writes text to path, replacing what was there.
inline void WriteFile(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

inline const tsTempFile& TbxFile(int concepts) {
  static std::unique_ptr<tsTempFile> file;
  static int made = -1;
  if (file && made == concepts) return *file;
  file.reset(new tsTempFile("generated-" + std::to_string(concepts) + ".tbx", {}));
  made = concepts;
  FILE* f = fopen(file->path.c_str(), "wb");
  fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n"
      "<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader>\n<fileDesc>\n"
      "<titleStmt><title>Generated termbase</title><note>Terminology of a product family</note></titleStmt>\n"
      "<sourceDesc><p>Exported for benchmarking</p></sourceDesc>\n</fileDesc>\n"
      "<encodingDesc><p type=\"XCSURI\">TBXXCSV02.xcs</p></encodingDesc>\n</martifHeader>\n<text>\n<body>\n",
      f);
  const char* langs[] = {"en", "de", "fr"};
  const char* pos[] = {"noun", "verb", "adjective", "noun", "noun"};
  const char* status[] = {"preferredTerm-admn-sts", "admittedTerm-admn-sts", "deprecatedTerm-admn-sts"};
  const char* words[] = {"valve", "Ventil", "soupape", "housing", "Geh\xC3\xA4use", "bo\xC3\xAEtier",
                         "sensor", "F\xC3\xBChler", "capteur", "seal", "Dichtung", "joint",
                         "cover", "Abdeckung", "couvercle"};
  for (int i = 0; i < concepts; ++i) {
    fprintf(f, "<termEntry id=\"c%d\">\n<descrip type=\"subjectField\">Mechanics %d</descrip>\n", i + 1, i % 61);
    if (i % 7 == 0) fprintf(f, "<note>Checked against parts list item %d.</note>\n", i * 3 + 11);
    const int nl = i % 3 == 0 ? 3 : 2;
    for (int l = 0; l < nl; ++l) {
      const char* w = words[(i % 5) * 3 + l];
      fprintf(f, "<langSet xml:lang=\"%s\">\n", langs[l]);
      if ((i + l) % 2 == 0)
        fprintf(f, "<descrip type=\"definition\">A %s that closes the line above the set pressure</descrip>\n", w);
      const int nt = (i + l) % 10 == 0 ? 2 : 1;
      for (int t = 0; t < nt; ++t) {
        fprintf(f,
                "<tig id=\"t%d%c%d\"><term>%s %d%s</term>"
                "<termNote type=\"partOfSpeech\">%s</termNote>"
                "<termNote type=\"administrativeStatus\">%s</termNote>\n",
                i + 1, 'a' + l, t, w, i, t ? " unit" : "", pos[(i + l) % 5], status[(i + t) % 3]);
        if (i % 5 == 1) fprintf(f, "<descrip type=\"context\">Replace the %s %d.</descrip>\n", w, i);
        fputs("</tig>\n", f);
      }
      fputs("</langSet>\n", f);
    }
    fputs("</termEntry>\n", f);
  }
  fputs("</body>\n</text>\n</martif>\n", f);
  fclose(f);
  return *file;
}

// A TMX translation memory: 100,000 units of two languages each, with a
// little inline markup, an escaped character and a non-ASCII one.
inline const tsTempFile& TmxFile(int units) {
  static std::unique_ptr<tsTempFile> file;
  if (file) return *file;
  file.reset(new tsTempFile("generated-" + std::to_string(units) + ".tmx", {}));
  std::ofstream out(file->path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
         "  <header creationtool=\"bench\" creationtoolversion=\"1\" segtype=\"sentence\" o-tmf=\"none\" "
         "adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n  <body>\n";
  for (int i = 0; i < units; ++i) {
    out << "    <tu tuid=\"" << i << "\">\n"
        << "      <tuv xml:lang=\"en\"><seg>Open the <bpt i=\"1\">&lt;b&gt;</bpt>file " << i
        << "<ept i=\"1\">&lt;/b&gt;</ept> &amp; save it</seg></tuv>\n"
        << "      <tuv xml:lang=\"de\"><seg>Datei " << i
        << " \xC3\xB6"
           "ffnen und speichern</seg></tuv>\n"
        << "    </tu>\n";
  }
  out << "  </body>\n</tmx>\n";
  return *file;
}

namespace shaped {
const char* const kEnglish[] = {
    "file", "open", "save", "folder", "document", "window", "print", "page", "settings", "account", "password",
    "network", "connection", "server", "device", "display", "screen", "keyboard", "shortcut", "menu", "toolbar",
    "search", "results", "selected", "item", "items", "list", "view", "preview", "image", "format", "name",
    "default", "application", "program", "user", "the", "a", "of", "to", "and", "in", "is", "for", "this", "not",
    "could", "be", "was", "with", "from", "all", "new", "current", "remove", "delete", "add", "show", "hide",
    "enable", "disable", "text", "font", "size", "color", "location", "path", "error", "warning", "unable",
    "cannot", "available", "changes", "update", "version", "system", "information", "properties", "select",
    "choose", "when", "if", "you", "your", "will", "are", "has", "been", "recent", "files", "close", "quit",
    "tab", "panel", "dialog", "button", "label", "input", "method", "language", "region", "time", "date"};
const char* const kGerman[] = {
    "Datei", "öffnen", "speichern", "Ordner", "Dokument", "Fenster", "drucken", "Seite", "Einstellungen", "Konto",
    "Passwort", "Netzwerk", "Verbindung", "Server", "Gerät", "Anzeige", "Bildschirm", "Tastatur", "Tastenkürzel",
    "Menü", "Werkzeugleiste", "Suche", "Ergebnisse", "ausgewählt", "Element", "Elemente", "Liste", "Ansicht",
    "Vorschau", "Bild", "Format", "Name", "Vorgabe", "Anwendung", "Programm", "Benutzer", "der", "die", "das",
    "ein", "zu", "und", "in", "ist", "für", "nicht", "konnte", "werden", "wurde", "mit", "von", "alle", "neu",
    "aktuell", "entfernen", "löschen", "hinzufügen", "anzeigen", "verbergen", "Schrift", "Größe", "Farbe", "Ort",
    "Pfad", "Fehler", "Warnung", "Änderungen", "Aktualisierung", "Version", "System", "Eigenschaften", "wählen",
    "wenn", "Sie", "Ihre", "zuletzt", "schließen", "beenden", "Reiter", "Dialog", "Knopf", "Eingabe", "Sprache"};
const char* const kFrench[] = {
    "fichier", "ouvrir", "enregistrer", "dossier", "document", "fenêtre", "imprimer", "page", "paramètres",
    "compte", "mot de passe", "réseau", "connexion", "serveur", "périphérique", "écran", "clavier", "raccourci",
    "menu", "barre d’outils", "recherche", "résultats", "sélectionné", "élément", "éléments", "liste", "vue",
    "aperçu", "image", "format", "nom", "par défaut", "application", "programme", "utilisateur", "le", "la", "les",
    "un", "de", "à", "et", "dans", "est", "pour", "ne", "pas", "pu", "être", "été", "avec", "tous", "nouveau",
    "actuel", "supprimer", "ajouter", "afficher", "masquer", "police", "taille", "couleur", "emplacement",
    "chemin", "erreur", "avertissement", "impossible", "modifications", "mise à jour", "version", "système",
    "propriétés", "choisir", "quand", "si", "vous", "votre", "récents", "fermer", "quitter", "onglet", "boîte"};
const char* const kRussian[] = {
    "файл", "открыть", "сохранить", "папка", "документ", "окно", "печать", "страница", "параметры", "учётная",
    "запись", "пароль", "сеть", "соединение", "сервер", "устройство", "экран", "клавиатура", "меню", "поиск",
    "результаты", "выбранный", "элемент", "список", "вид", "изображение", "формат", "имя", "приложение",
    "программа", "пользователь", "не", "удалось", "в", "и", "для", "все", "новый", "удалить", "добавить",
    "показать", "скрыть", "текст", "шрифт", "размер", "цвет", "путь", "ошибка", "предупреждение", "изменения"};
const char* const kJapanese[] = {
    "ファイル", "開く", "保存", "フォルダー", "文書", "ウィンドウ", "印刷", "ページ", "設定", "アカウント",
    "パスワード", "ネットワーク", "接続", "サーバー", "デバイス", "画面", "キーボード", "メニュー", "検索",
    "結果", "選択", "項目", "一覧", "表示", "画像", "形式", "名前", "既定", "アプリケーション", "ユーザー",
    "を", "の", "に", "は", "が", "できません", "しました", "します", "すべて", "新しい", "削除", "追加", "文字",
    "サイズ", "色", "場所", "エラー", "警告", "変更", "更新"};

struct tsLanguage {
  const char* code;
  const char* const* words;
  int count;
  const char* space;  // between words
};
const tsLanguage kTargets[] = {
    {"de", kGerman, (int)(sizeof kGerman / sizeof *kGerman), " "},
    {"fr", kFrench, (int)(sizeof kFrench / sizeof *kFrench), " "},
    {"ru", kRussian, (int)(sizeof kRussian / sizeof *kRussian), " "},
    {"ja", kJapanese, (int)(sizeof kJapanese / sizeof *kJapanese), ""},
    {"es", kFrench, (int)(sizeof kFrench / sizeof *kFrench), " "},
    {"cs", kRussian, (int)(sizeof kRussian / sizeof *kRussian), " "},
    {"pt_BR", kGerman, (int)(sizeof kGerman / sizeof *kGerman), " "},
};

// The length of a catalogue message in words: menu labels and buttons,
// sentences of a dialog, the long texts of tooltips and descriptions.
inline int MessageWords(tcWordPicker& pick) {
  const uint32_t kind = pick.Next(100);
  if (kind < 45) return 1 + (int)pick.Next(3);
  if (kind < 85) return 4 + (int)pick.Next(7);
  return 11 + (int)pick.Next(15);
}

// A message of n words; with inline codes when asked: a bold run as
// paired codes, a line break or a placeholder as a code of its own.
inline std::string Message(tcWordPicker& pick, const char* const* words, int count, const char* space, int n,
                           int inline_kind, bool label) {
  std::string out;
  for (int w = 0; w < n; ++w) {
    if (w) out += space;
    if (inline_kind == 1 && w == n / 2) out += "<bpt i=\"1\">&lt;b&gt;</bpt>";
    if (label && w == 0) out += "_";
    out += words[pick.Next((uint32_t)count)];
    if (inline_kind == 1 && w == n / 2) out += "<ept i=\"1\">&lt;/b&gt;</ept>";
    if (inline_kind == 2 && w == n / 2) out += " <ph x=\"1\">%s</ph>";
  }
  if (n > 4) out += pick.Next(4) == 0 ? "…" : ".";
  if (inline_kind == 3) out += "<ph x=\"2\">&lt;br/&gt;</ph>";
  if (n > 4 && pick.Next(12) == 0) out += " &amp; \"" + std::string(words[pick.Next((uint32_t)count)]) + "\"";
  return out;
}
}  // namespace shaped

// A TMX translation memory shaped like one converted from a desktop's
// message catalogues: an XML declaration and a DOCTYPE naming tmx14.dtd
// (an empty one lies beside it, so a reader that fetches the DTD finds
// it), the header, and units indented two spaces a level, each a tu with
// a tuv per language (English and the catalogue's language) and the
// segment on a line of its own; a catalogue's units in a run, catalogues
// of several languages one after the other; short labels with mnemonics,
// sentences and long descriptions; inline codes in about one unit of
// twelve (a bold run as bpt/ept, a placeholder or a line break as ph), a
// translator's note in one of twenty.
inline const tsTempFile& CatalogueTmxFile(int units) {
  static std::unique_ptr<tsTempFile> file;
  static int made = -1;
  if (file && made == units) return *file;
  file.reset(new tsTempFile("catalogue-" + std::to_string(units) + ".tmx", {"tmx14.dtd"}));
  made = units;
  std::ofstream out(file->path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n<tmx version=\"1.4\">\n"
         "  <header creationtool=\"catalogue converter\" creationtoolversion=\"3.1\" segtype=\"sentence\" "
         "o-tmf=\"PO\" adminlang=\"en\" srclang=\"en\" datatype=\"PlainText\"/>\n  <body>\n";
  tcWordPicker pick(20241);
  const int languages = (int)(sizeof shaped::kTargets / sizeof *shaped::kTargets);
  int catalogue = 0, left = 0;
  for (int i = 0; i < units; ++i) {
    if (left == 0) {
      ++catalogue;
      left = 300 + (int)pick.Next(1500);
    }
    --left;
    const shaped::tsLanguage& target = shaped::kTargets[catalogue % languages];
    const int n = shaped::MessageWords(pick);
    const bool label = n <= 3 && pick.Next(2) == 0;
    const uint32_t codes = pick.Next(36);
    const int inline_kind = codes < 1 ? 1 : codes < 2 ? 2 : codes < 3 ? 3 : 0;
    out << "    <tu>\n";
    if (pick.Next(20) == 0)
      out << "      <note>Translators: " << shaped::Message(pick, shaped::kEnglish, (int)(sizeof shaped::kEnglish / sizeof *shaped::kEnglish), " ", 6, 0, false)
          << "</note>\n";
    out << "      <tuv xml:lang=\"en\">\n        <seg>"
        << shaped::Message(pick, shaped::kEnglish, (int)(sizeof shaped::kEnglish / sizeof *shaped::kEnglish), " ", n, inline_kind, label)
        << "</seg>\n      </tuv>\n      <tuv xml:lang=\"" << target.code << "\">\n        <seg>"
        << shaped::Message(pick, target.words, target.count, target.space, n + (n > 4 ? (int)pick.Next(3) : 0),
                           inline_kind, label)
        << "</seg>\n      </tuv>\n    </tu>\n";
  }
  out << "  </body>\n</tmx>\n";
  return *file;
}

// A termbase in the current TBX form (TBX-Basic, the ISO namespace, the
// dialect and style on the root), shaped like a vendor's published
// terminology collection: a header with a title and a source, and concepts
// with an id of digits, each with two language sections (English and
// German), a definition in the English section of most concepts, one term
// per language with its part of speech; indented two spaces a level. At
// 5,783 concepts about 3 MB.
inline const tsTempFile& Tbx3File(int concepts) {
  static std::unique_ptr<tsTempFile> file;
  static int made = -1;
  if (file && made == concepts) return *file;
  file.reset(new tsTempFile("collection-" + std::to_string(concepts) + ".tbx", {}));
  made = concepts;
  std::ofstream out(file->path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<tbx style=\"dca\" type=\"TBX-Basic\" xml:lang=\"en-US\" xmlns=\"urn:iso:std:iso:30042:ed-2\">\n"
         "  <tbxHeader>\n    <fileDesc>\n      <titleStmt>\n        <title>Terminology collection (en-US, de-DE)"
         "</title>\n      </titleStmt>\n      <sourceDesc>\n        <p>Published terminology of a software "
         "vendor</p>\n      </sourceDesc>\n    </fileDesc>\n  </tbxHeader>\n  <text>\n    <body>\n";
  tcWordPicker pick(5783);
  const char* const pos[] = {"noun", "noun", "noun", "verb", "adjective", "noun", "properNoun", "other"};
  // A collection names each concept once: a term already taken gets a
  // further word (German compounds join theirs).
  std::set<std::string> taken;
  for (int i = 0; i < concepts; ++i) {
    const int words = 1 + (int)(pick.Next(10) < 3 ? 0 : 1 + pick.Next(2));
    const char* p = pos[pick.Next(8)];
    std::string en, de;
    for (int w = 0; w < words || !taken.insert(en).second; ++w) {
      if (w) en += " ", de += (pick.Next(3) ? "" : " ");
      en += pick.From(shaped::kEnglish);
      de += pick.From(shaped::kGerman);
    }
    out << "      <conceptEntry id=\"" << 5000000 + i * 7 << "\">\n        <langSec xml:lang=\"en-US\">\n";
    if (pick.Next(100) < 85) {
      out << "          <descrip type=\"definition\">";
      const int n = 7 + (int)pick.Next(12);
      std::string d = "A";
      for (int w = 0; w < n; ++w) d += std::string(" ") + pick.From(shaped::kEnglish);
      out << d << ".</descrip>\n";
    }
    out << "          <termSec>\n            <term>" << en << "</term>\n            <termNote type=\"partOfSpeech\">"
        << p << "</termNote>\n          </termSec>\n        </langSec>\n        <langSec xml:lang=\"de-DE\">\n"
        << "          <termSec>\n            <term>" << de << "</term>\n            <termNote type=\"partOfSpeech\">"
        << p << "</termNote>\n          </termSec>\n        </langSec>\n      </conceptEntry>\n";
  }
  out << "    </body>\n  </text>\n</tbx>\n";
  return *file;
}

// A bare SAX2 parse of the file with a handler that does nothing but count
// the elements: the yardstick for reading the same bytes into a document.
// By default the DOCTYPE's external DTD is not fetched.
// externalDTD: read the DTD a DOCTYPE names (it must be at hand), as the
// XML importers do through their local resolver; the TBX importer does not.
// The elements parsed; 0 when the parse failed (the file missing or not
// well formed).
inline uint64_t SaxParse(const std::string& path, bool externalDTD = false) {
  static bool initialised = false;
  if (!initialised) {
    xercesc::XMLPlatformUtils::Initialize();
    initialised = true;
  }
  struct tcCounter : xercesc::DefaultHandler {
    uint64_t elements = 0;
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const xercesc::Attributes&) override {
      ++elements;
    }
  } handler;
  std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
  reader->setContentHandler(&handler);
  reader->setErrorHandler(&handler);
  reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, externalDTD);
  try {
    reader->parse(path.c_str());
  } catch (...) {
    return 0;
  }
  return handler.elements;
}

template <class F>
double Seconds(F&& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A piece of work sampled alone by a profiler that waits to be told, and
// timed: its wall seconds. Where NOMYRA_BENCH_PERF_CTL names the control
// fifo of a `perf record --control=fifo:<ctl>,<ack> --delay=-1` that runs
// the benchmark, NOMYRA_BENCH_PERF_ACK its acknowledgement fifo, sampling
// is switched on for the work and off after it. perf acts on its control
// fifo when its loop next looks at it: the command written is not yet the
// command done, so a round that went on at once was partly not sampled
// and what came after it was (a short round's samples were mostly of the
// work that followed). Each command is therefore waited for until perf
// acknowledges it (ten seconds at most, then the run ends with why), and
// the time returned is taken between the two: the figure a round records
// is that of the work the samples are of. A control fifo without an
// acknowledgement fifo ends the run too.
namespace profiled {
inline void Fail(const char* why) {
  std::fprintf(stderr, "bench::Profiled: %s\n", why);
  std::fflush(stderr);
  std::abort();
}

struct tsControl {
  int control = -1;
  int ack = -1;
};

inline const tsControl& Control() {
  static const tsControl fifos = [] {
    tsControl c;
    const char* ctl = std::getenv("NOMYRA_BENCH_PERF_CTL");
    if (!ctl || !*ctl) return c;
    const char* ack = std::getenv("NOMYRA_BENCH_PERF_ACK");
    if (!ack || !*ack)
      Fail("NOMYRA_BENCH_PERF_CTL is set without NOMYRA_BENCH_PERF_ACK: without perf's acknowledgement the samples "
           "are not those of the timed work (perf record --control=fifo:<ctl>,<ack>)");
    // Opened for reading and writing, neither open waits for perf's end.
    c.control = open(ctl, O_RDWR | O_CLOEXEC);
    c.ack = open(ack, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (c.control < 0 || c.ack < 0) Fail("the control or acknowledgement fifo cannot be opened");
    return c;
  }();
  return fifos;
}

// Writes the command and waits for perf's "ack\n" to it.
inline void Tell(const tsControl& c, const char* command) {
  const size_t n = std::char_traits<char>::length(command);
  if (write(c.control, command, n) != (ssize_t)n) Fail("the command could not be written to the control fifo");
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.find("ack\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) Fail("perf did not acknowledge a command within ten seconds");
    pollfd p{c.ack, POLLIN, 0};
    if (poll(&p, 1, (int)left.count()) <= 0) continue;
    char buf[64];
    const ssize_t r = read(c.ack, buf, sizeof buf);
    if (r > 0) got.append(buf, (size_t)r);
  }
}
}  // namespace profiled

template <class F>
double Profiled(F&& work) {
  const profiled::tsControl& c = profiled::Control();
  if (c.control >= 0) profiled::Tell(c, "enable\n");
  const auto t0 = std::chrono::steady_clock::now();
  work();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (c.control >= 0) profiled::Tell(c, "disable\n");
  return seconds;
}

// Processor time the calling thread spends on a piece of work: beside the
// wall time it shows the work's own cost where other threads (the parse's
// worker, other processes) share the processors.
template <class F>
double ThreadSeconds(F&& work) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
  };
  const double t0 = now();
  work();
  return now() - t0;
}

// The calling thread's time spent runnable but waiting for a processor,
// by the scheduler's own account (the second field of
// /proc/thread-self/schedstat, in ns); -1 where the kernel keeps none.
inline double RunQueueSeconds() {
  std::ifstream in("/proc/thread-self/schedstat");
  unsigned long long onCpu = 0, waiting = 0;
  if (!(in >> onCpu >> waiting)) return -1;
  return (double)waiting / 1e9;
}

// Processor time of the whole process so far (every thread).
inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A counter's median and range: name, name_min and name_max (none for no
// values).
inline void SetMedianAndRange(benchmark::State& state, const std::string& name, const std::vector<double>& v) {
  if (v.empty()) return;
  state.counters[name] = Median(v);
  state.counters[name + "_min"] = *std::min_element(v.begin(), v.end());
  state.counters[name + "_max"] = *std::max_element(v.begin(), v.end());
}

inline long long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::char_traits<char>::length(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atoll(line.c_str() + n + 1);
  return 0;
}

// The bytes of the C library's heap handed out and not yet freed.
inline long long HeapInUseBytes() { return (long long)mallinfo2().uordblks; }

// The peak resident memory of the process during a piece of work, from a
// reset of the kernel's high-water mark (heap kept from earlier work is
// returned first). Bytes.
class tcPeakMemory {
 public:
  void Start() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    m_nBase = StatusKiB("VmRSS:");
  }
  long long PeakBytes() const { return StatusKiB("VmHWM:") * 1024; }
  long long AddedBytes() const { return (StatusKiB("VmHWM:") - m_nBase) * 1024; }

 private:
  long long m_nBase = 0;
};

// One measured piece of work per benchmark iteration, each beside an
// untimed run of the yardstick just before it; the peak memory is that of
// the work (release, untimed, frees what it made). Sets the counters
// sax_s, <name>_s, x_sax (median of the pairs' ratios), x_sax_max and
// x_sax_min (the largest and smallest pair's ratio), pairs_over_2x,
// x_sax_first (the first pair's: the process's first use of the work's
// memory), <name>_thread_cpu_s
// (the calling thread's processor time), <name>_other_cpu_s (that of the
// process's other threads meanwhile: the parse's worker), where those
// threads did a share of the work other_x_sax (their processor time beside
// the yardstick, median, and other_x_sax_max) and of the pairs over 2x
// pairs_over_2x_other_slow (the other threads' processor time alone at
// least 1.8 yardsticks), pairs_over_2x_other_off (the wall at least half a
// yardstick beyond that time and the parse's worker's waits for free
// batches: the worker waited for a processor) and
// pairs_over_2x_worker_waiting (the worker blocked for free batches half a
// yardstick or more: the calling thread then held the queue's batches,
// by its own work or by taking turns with the worker on one processor),
// with <name>_worker_wait_s (median) beside them,
// pairs_over_2x_one_processor (the work's threads on 1.25 processors or
// fewer on average: taking turns on one, the worker's waits then the
// calling thread's turns) and processors_used (median). Of the pairs over
// 2x on more processors than that, each is told on the error output with
// what its threads did, in yardsticks (the calling thread's processor
// time, its wait for a processor and its time asleep, the other threads'
// processor time, the worker's waits for free batches and its time off its
// processor) and the process's page faults, and counted:
// pairs_over_2x_on_two, of them pairs_over_2x_caller_queued (the calling
// thread waited half a yardstick or more for a processor) and
// pairs_over_2x_caller_slow (its processor time alone at least 1.8
// yardsticks). Then file_MiB,
// peak_x_file and added_x_file, relocations_let_go_KiB. The process first
// lets go of its libraries' relocation tables, as the program does once its
// window shows, before it opens any document: the peak is that of the
// import in a process like the program's; works_before_in_process says how
// many measured works this process ran before this one: where it is not 0
// the peak holds what the C library kept of theirs too (a user's import is
// its process's first: run the one benchmark alone, --benchmark_filter, for
// that figure). A profiler told through Profiled samples the work alone,
// not the yardstick beside it.
inline int& WorksRunInProcess() {
  static int works = 0;
  return works;
}
template <class Yardstick, class Work, class Release>
void RunBesideYardstick(benchmark::State& state, const char* name, const tsTempFile& file, Yardstick yardstick,
                        Work work, Release release) {
  static const size_t relocations = tLetGoOfRelocationTables();
  static const size_t symbols = tLetGoOfSymbolTables();
  static const size_t code = tLetGoOfStartUpCode();
  state.counters["relocations_let_go_KiB"] = (double)relocations / 1024.0;
  state.counters["symbols_let_go_KiB"] = (double)symbols / 1024.0;
  state.counters["code_let_go_KiB"] = (double)code / 1024.0;
  state.counters["works_before_in_process"] = WorksRunInProcess()++;
  std::vector<double> sax, times, ratio, cpu, other, waits, queued, faults;
  long long peak = 0, added = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double s = Seconds(yardstick);
    tcPeakMemory mem;
    mem.Start();
    state.ResumeTiming();
    double c = 0;
    const double p0 = ProcessSeconds();
    const double w0 = tSAXPipelineWorkerWaitSeconds();
    const double q0 = RunQueueSeconds();
    rusage f0{};
    getrusage(RUSAGE_SELF, &f0);
    const double t = Profiled([&] { c = ThreadSeconds(work); });
    rusage f1{};
    getrusage(RUSAGE_SELF, &f1);
    queued.push_back(q0 < 0 ? 0 : RunQueueSeconds() - q0);
    faults.push_back((double)(f1.ru_minflt - f0.ru_minflt + f1.ru_majflt - f0.ru_majflt));
    // A work that failed said why (SkipWithError): the run ends with that,
    // not with the library's abort at the pause after it.
    if (state.error_occurred()) break;
    other.push_back(ProcessSeconds() - p0 - c);
    waits.push_back(tSAXPipelineWorkerWaitSeconds() - w0);
    state.PauseTiming();
    peak = std::max(peak, mem.PeakBytes());
    added = std::max(added, mem.AddedBytes());
    release();
    state.ResumeTiming();
    sax.push_back(s);
    times.push_back(t);
    ratio.push_back(t / s);
    cpu.push_back(c);
  }
  const double bytes = (double)file.Size();
  state.counters["sax_s"] = Median(sax);
  state.counters[std::string(name) + "_s"] = Median(times);
  state.counters["x_sax"] = Median(ratio);
  state.counters["x_sax_max"] = ratio.empty() ? 0 : *std::max_element(ratio.begin(), ratio.end());
  state.counters["x_sax_min"] = ratio.empty() ? 0 : *std::min_element(ratio.begin(), ratio.end());
  state.counters["pairs_over_2x"] = (double)std::count_if(ratio.begin(), ratio.end(), [](double r) { return r > 2; });
  // The process's first round: the work's first use of fresh memory.
  state.counters["x_sax_first"] = ratio.empty() ? 0 : ratio.front();
  state.counters[std::string(name) + "_thread_cpu_s"] = Median(cpu);
  state.counters[std::string(name) + "_other_cpu_s"] = Median(other);
  state.counters[std::string(name) + "_worker_wait_s"] = Median(waits);
  if (!times.empty() && Median(other) > 0.25 * Median(times)) {
    // Work on two threads (the parse's worker beside the building thread,
    // the worker the longer): why a pair went over 2x. Either the other
    // threads' processor time alone came near two parses (the same work,
    // its processor slower), or the work's wall exceeded that time by half
    // a parse or more. The wall beyond the worker's processor time is its
    // waits for free batches (blocked on its own queue while the calling
    // thread replays the batches it holds) and what is left,
    // the worker off its processor (the two threads on one processor while
    // another process held the second); each is counted on its own.
    // The worker's waits are no proof that the calling thread bounds the
    // work: where the two threads take turns on one processor (another
    // process holding the second), the worker fills the queue while the
    // calling thread is off its processor and then blocks while that thread
    // runs. The processors the work used on average (the process's
    // processor time beside the wall) tell that case: about one.
    std::vector<double> otherRatio, processors;
    int slow = 0, off = 0, waiting = 0, oneProcessor = 0, onTwo = 0, callerQueued = 0, callerSlow = 0;
    for (size_t i = 0; i < ratio.size(); ++i) {
      otherRatio.push_back(other[i] / sax[i]);
      processors.push_back(times[i] > 0 ? (cpu[i] + other[i]) / times[i] : 0);
      if (ratio[i] <= 2) continue;
      if (other[i] / sax[i] >= 1.8) ++slow;
      if ((times[i] - other[i] - waits[i]) / sax[i] >= 0.5) ++off;
      if (waits[i] / sax[i] >= 0.5) ++waiting;
      if (processors.back() <= 1.25) {
        ++oneProcessor;
        continue;
      }
      ++onTwo;
      const double asleep = times[i] - cpu[i] - queued[i];
      if (queued[i] / sax[i] >= 0.5) ++callerQueued;
      if (cpu[i] / sax[i] >= 1.8) ++callerSlow;
      fprintf(stderr,
              "%s of %s, pair %zu: %.2fx on %.2f processors; calling thread %.2f on, %.2f queued, %.2f asleep; "
              "other threads %.2f on; worker %.2f waiting for free batches, %.2f off; %.0f page faults\n",
              name, file.path.c_str(), i + 1, ratio[i], processors[i], cpu[i] / sax[i], queued[i] / sax[i],
              asleep / sax[i], other[i] / sax[i], waits[i] / sax[i], (times[i] - other[i] - waits[i]) / sax[i],
              faults[i]);
    }
    state.counters["processors_used"] = Median(processors);
    state.counters["pairs_over_2x_one_processor"] = oneProcessor;
    state.counters["other_x_sax"] = Median(otherRatio);
    state.counters["other_x_sax_max"] = *std::max_element(otherRatio.begin(), otherRatio.end());
    state.counters["pairs_over_2x_other_slow"] = slow;
    state.counters["pairs_over_2x_other_off"] = off;
    state.counters["pairs_over_2x_worker_waiting"] = waiting;
    state.counters["pairs_over_2x_on_two"] = onTwo;
    state.counters["pairs_over_2x_caller_queued"] = callerQueued;
    state.counters["pairs_over_2x_caller_slow"] = callerSlow;
  }
  state.counters["file_MiB"] = bytes / 1048576.0;
  state.counters["peak_x_file"] = peak / bytes;
  state.counters["added_x_file"] = added / bytes;
}

}  // namespace bench

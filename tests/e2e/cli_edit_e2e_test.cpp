// --edit as a program, with shell scripts as the editor: a good edit, a bad
// one then a good one, a bad one then x, an editor that fails or is killed,
// the program ended by a signal while the editor runs; the scratch file gone
// in every case, the editor chosen from VISUAL, EDITOR and PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/records.h"
#include "e2e/cli_support.h"
#include "support/files.h"

namespace tavel::test {
namespace {

constexpr auto npos = std::string::npos;

class CliEditE2e : public CliE2e {
 protected:
  void SetUp() override {
    CliE2e::SetUp();
    bin = dir / "bin";
    tmp = dir / "tmp";
    log = dir / "calls";
    fs::create_directories(bin);
    fs::create_directories(tmp);
  }
  // An editor script `name` in bin: it logs its arguments, one call a line,
  // then runs `body` with its call number (from 1) in $n and its last
  // argument, the file, in $f.
  std::string Editor(const std::string& name, const std::string& body) {
    const fs::path script = bin / name;
    const std::string text =
        "#!/bin/sh\n"
        "echo \"$*\" >> " +
        ShellQuote(log.string()) +
        "\n"
        "n=$(( $(/usr/bin/wc -l < " +
        ShellQuote(log.string()) + ") ))\nfor f; do :; done\n" + body + "\n";
    WriteFile(script, Bytes(text.begin(), text.end()));
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::string text = fs::exists(log) ? ReadText(log) : "";
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  std::string SysOp() {
    GlobalParams p;
    const Bytes b = Tavel();
    std::copy_n(b.begin(), gp::kSize, p.bytes.begin());
    return p.Get(gp::SysOp);
  }
  bool Empty(const fs::path& d) { return fs::is_empty(d); }

  fs::path bin, tmp, log;
};

// sed programs of the scripted edits.
const std::string kGood = "sed -i 's/\"SysOp\": \"\"/\"SysOp\": \"Ann\"/' \"$f\"";
const std::string kBad = "sed -i 's/\"Kind\": 3/\"Kind\": 300/' \"$f\"";
const std::string kFix = "sed -i 's/\"Kind\": 300/\"Kind\": 1/' \"$f\"";

TEST_F(CliEditE2e, EditsAsVisudoDoes) {
  struct Case {
    const char* name;
    const char* editor;  // the script's name: "vi" takes +LINE, "ed.sh" does not
    std::string body;
    std::string answers;
    int status;
    std::string sysop;               // afterwards
    std::vector<std::string> out;    // parts of standard output
    std::vector<std::string> err;    // parts of standard error
    std::vector<std::string> calls;  // the editor's arguments, FILE standing for the scratch file
  };
  const std::string bad_line = ":160:15: .areas[0].Kind: 300 does not fit in a byte (0-255)\n";
  const std::string what_now = "What now? (e)dit again, e(x)it without saving ";
  const std::vector<Case> cases = {
      {"good edit",
       "ed.sh",
       kGood,
       "",
       0,
       "Ann",
       {"TAVEL.PRM: SysOp: \"\" -> \"Ann\"\n"},
       {},
       {"FILE"}},
      {"bad, then edit again and good",
       "vi",
       "if [ $n = 1 ]; then " + kBad + "; else " + kFix + "; " + kGood + "; fi",
       "e\n",
       0,
       "Ann",
       {"TAVEL.PRM: SysOp: \"\" -> \"Ann\"\n", "AREAS.PRM: area 1 ", ": Kind: 3 -> 1\n"},
       {bad_line, what_now},
       {"FILE", "+160 FILE"}},
      {"an editor without +LINE is opened as it was",
       "ed.sh",
       "if [ $n = 1 ]; then " + kBad + "; else " + kFix + "; fi",
       "e\n",
       0,
       "",
       {"Kind: 3 -> 1\n"},
       {bad_line},
       {"FILE", "FILE"}},
      {"bad, then x",
       "vi",
       kGood + "; " + kBad,
       "x\n",
       1,
       "",
       {},
       {bad_line, what_now + "tavelsetup: nothing written\n"},
       {"FILE"}},
      {"bad, another answer, then the end of the input",
       "vi",
       kBad,
       "q\n",
       1,
       "",
       {},
       {what_now + what_now + "\ntavelsetup: nothing written\n"},
       {"FILE"}},
      {"not JSON",
       "vi",
       "echo '{\"format\": 1,' > \"$f\"",
       "x\n",
       1,
       "",
       {},
       {":2:1: .: not JSON: "},
       {"FILE"}},
      {"unchanged", "vi", ":", "", 0, "", {}, {"tavelsetup: nothing to change\n"}, {"FILE"}},
      {"the editor fails",
       "vi",
       kGood + "; exit 3",
       "",
       1,
       "",
       {},
       {"' exited with status 3; nothing written\n"},
       {"FILE"}},
      {"the editor is killed",
       "vi",
       kGood + "; kill -9 $$",
       "",
       1,
       "",
       {},
       {"' was ended by signal 9; nothing written\n"},
       {"FILE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log);
    fs::remove(dir / "TAVEL.BAK");
    WriteRecord(dir / "TAVEL.PRM", params);
    AreaRec area;
    DefaultArea(area, "");
    WriteRecord(dir / "AREAS.PRM", area);
    const Bytes areas = AreasFile();
    const std::string editor = Editor(c.editor, c.body);
    const Result r = Cli("--edit", c.answers, {{"VISUAL", editor}, {"TMPDIR", tmp.string()}});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(SysOp(), c.sysop);
    for (const std::string& part : c.out) EXPECT_NE(r.out.find(part), npos) << part << r.out;
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    }
    for (const std::string& part : c.err) EXPECT_NE(r.err.find(part), npos) << part << r.err;
    if (c.status != 0) {
      EXPECT_TRUE(AreasFile() == areas);
      EXPECT_FALSE(fs::exists(dir / "TAVEL.BAK"));
    }
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), c.calls.size());
    for (size_t k = 0; k < calls.size(); ++k) {
      const size_t file = calls[k].find(tmp.string() + "/tavelsetup-");
      ASSERT_NE(file, npos) << calls[k];
      EXPECT_EQ(calls[k].substr(0, file) + "FILE", c.calls[k]);
      EXPECT_EQ(calls[k].size(), file + tmp.string().size() + std::string("/tavelsetup-").size() +
                                     6 + std::string(".json").size());
    }
    EXPECT_TRUE(Empty(tmp)) << "the scratch file is left";
    EXPECT_FALSE(fs::exists(dir / ".TAVEL.PRM.lock"));
  }
}

// The scratch file is new, the user's alone and in TMPDIR; its name reaches
// the editor as an argument and never as shell text, whatever TMPDIR holds.
TEST_F(CliEditE2e, TheScratchFileIsPrivateAndItsNameNeverShellText) {
  const fs::path odd = dir / "t $(touch INJECTED) 'x";
  fs::create_directories(odd);
  const std::string editor =
      Editor("ed.sh", "stat -c %a \"$f\" > " + ShellQuote((dir / "mode").string()) + "; " + kGood);
  const Result r = Cli("--edit", "", {{"VISUAL", editor}, {"TMPDIR", odd.string()}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(SysOp(), "Ann");
  EXPECT_EQ(ReadText(dir / "mode"), "600\n");
  EXPECT_FALSE(fs::exists(dir / "INJECTED"));
  EXPECT_FALSE(fs::exists(bin / "INJECTED"));
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].rfind(odd.string() + "/tavelsetup-", 0), 0u) << Calls()[0];
  EXPECT_TRUE(Empty(odd));
}

// VISUAL, else EDITOR, else sensible-editor on PATH, else vi; a value with
// arguments is split as the shell splits it.
TEST_F(CliEditE2e, TheEditorIsVisualElseEditorElseSensibleEditorElseVi) {
  for (const char* name : {"visual", "editor", "sensible-editor", "vi"})
    Editor(name, "echo " + std::string(name) + " >> " + ShellQuote((dir / "who").string()));
  // PATH has only the scripts: the system's own sensible-editor stays out.
  const std::string path = bin.string();
  struct Case {
    const char* name;
    std::string command;  // the environment before tavelsetup
    std::string who;
    std::string first_args;
  };
  const std::string visual = (bin / "visual").string(), editor = (bin / "editor").string();
  const std::vector<Case> cases = {
      {"VISUAL", "VISUAL=" + ShellQuote(visual + " -w") + " EDITOR=" + ShellQuote(editor), "visual",
       "-w "},
      {"EDITOR when VISUAL is empty", "VISUAL= EDITOR=" + ShellQuote(editor), "editor", ""},
      {"sensible-editor", "env -u VISUAL -u EDITOR", "sensible-editor", ""},
      {"vi", "env -u VISUAL -u EDITOR", "vi", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.who == "vi") fs::remove(bin / "sensible-editor");
    fs::remove(dir / "who");
    fs::remove(log);
    const Result r =
        Sh(c.command + " " + Command("--edit", {{"PATH", path}, {"TMPDIR", tmp.string()}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(dir / "who"), c.who + "\n");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].rfind(c.first_args + tmp.string() + "/tavelsetup-", 0), 0u) << Calls()[0];
  }
}

// SIGTERM or SIGHUP while the editor runs: the editor gets it too, the
// scratch file and the lock files go, nothing is written, and the program
// ends by the signal.
TEST_F(CliEditE2e, ASignalWhileTheEditorRunsLeavesNothing) {
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    fs::remove(log);
    fs::remove(dir / "pid");
    const std::string editor =
        Editor("vi", kGood + "; echo $$ > " + ShellQuote((dir / "pid.new").string()) + "; mv " +
                         ShellQuote((dir / "pid.new").string()) + " " +
                         ShellQuote((dir / "pid").string()) + "; sleep 30");
    const std::string pid = ShellQuote((dir / "pid").string());
    const Result r =
        Sh(Command("--edit", {{"VISUAL", editor}, {"TMPDIR", tmp.string()}}) +
           " & p=$!; i=0; while [ ! -s " + pid + " ] && [ $i -lt 200 ]; do sleep 0.05;" +
           " i=$((i+1)); done; kill -" + signal + " $p; wait $p; echo status=$?; " +
           "sleep 0.2; case \"$(sed 's/.*) //' /proc/$(cat " + pid +
           ")/stat 2>/dev/null | cut -c1)\" in ''|Z) ;; *) echo editor-alive;; esac");
    EXPECT_NE(r.out.find(std::string("status=") + (signal[0] == 'T' ? "143" : "129")), npos)
        << r.out << r.err;
    EXPECT_EQ(r.out.find("editor-alive"), npos) << r.out;
    EXPECT_EQ(SysOp(), "");
    EXPECT_FALSE(fs::exists(dir / "TAVEL.BAK"));
    EXPECT_TRUE(Empty(tmp)) << "the scratch file is left";
    EXPECT_FALSE(fs::exists(dir / ".TAVEL.PRM.lock"));
  }
}

}  // namespace
}  // namespace tavel::test

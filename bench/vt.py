"""A small emulator of the xterm subset that ncurses uses for TERM=xterm-256color.

It keeps an 80 x 25 grid of cells (character and attributes) and understands
what ncurses sends for that terminal: cursor addressing (CUP, HPA, VPA, CUU,
CUD, CUF, CUB, CR, LF, BS, HT), erasing with the current background (EL, ED,
ECH; xterm has bce), inserting and deleting characters and lines (ICH, DCH,
IL, DL, insert mode), scroll regions and scrolling (DECSTBM, IND, RI, SU, SD),
REP, SGR (16 and 256 colours, bold, dim, underline, blink, reverse,
invisible), the DEC line-drawing set, autowrap with the xterm pending-wrap
column, save/restore cursor and the alternate screen. OSC strings, window
operations, cursor shapes and other private modes are parsed and ignored.

`Screen.appearance()` gives what a reader sees in each cell: the character,
and its colours after reverse video; a blank cell's foreground is invisible
and is left out, so erasing a blank with another foreground colour is no
change.
"""

DEC_GRAPHICS = {
    "`": "\u25c6", "a": "\u2592", "f": "\u00b0", "g": "\u00b1", "j": "\u2518",
    "k": "\u2510", "l": "\u250c", "m": "\u2514", "n": "\u253c", "o": "\u23ba",
    "p": "\u23bb", "q": "\u2500", "r": "\u23bc", "s": "\u23bd", "t": "\u251c",
    "u": "\u2524", "v": "\u2534", "w": "\u252c", "x": "\u2502", "y": "\u2264",
    "z": "\u2265", "{": "\u03c0", "|": "\u2260", "}": "\u00a3", "~": "\u00b7",
    "0": "\u2588", "-": "\u2191", ".": "\u2193", "+": "\u2192", ",": "\u2190",
}

# fg, bg (None = terminal default, else 0-255), bold, dim, underline, blink,
# reverse, invisible
PLAIN = (None, None, False, False, False, False, False, False)


class Screen:
    def __init__(self, cols=80, rows=25):
        self.cols, self.rows = cols, rows
        self.full_reset()

    def full_reset(self):
        self.grid = [[(" ", PLAIN) for _ in range(self.cols)] for _ in range(self.rows)]
        self.x = self.y = 0
        self.attr = PLAIN
        self.top, self.bot = 0, self.rows - 1
        self.pending_wrap = False
        self.autowrap = True
        self.insert = False
        self.g0_graphics = False
        self.g1_graphics = False
        self.shift_out = False
        self.saved = (0, 0, PLAIN, False)
        self.last_char = " "
        self.state = "ground"
        self.params = ""
        self.utf8_need = 0
        self.utf8_buf = b""
        self.unknown = set()  # sequences seen but not understood

    # ---- cells --------------------------------------------------------
    def blank(self):
        # Erased cells take the current colours, nothing else (bce).
        a = self.attr
        return (" ", (a[0], a[1], False, False, False, False, a[6], False))

    def appearance(self):
        out = []
        for row in self.grid:
            line = []
            for ch, a in row:
                fg, bg, bold, dim, ul, blink, rev, invis = a
                if rev:
                    fg, bg = bg if bg is not None else "dbg", fg if fg is not None else "dfg"
                if (ch == " " or invis) and not ul:
                    line.append((" ", bg))
                else:
                    line.append((ch, fg, bg, bold, dim, ul, blink))
            out.append(line)
        return out

    def text(self):
        return ["".join(ch for ch, _ in row) for row in self.grid]

    # ---- byte stream --------------------------------------------------
    def feed(self, data: bytes):
        for b in data:
            self.byte(b)

    def byte(self, b):
        st = self.state
        if st == "ground":
            if self.utf8_need:
                if 0x80 <= b < 0xC0:
                    self.utf8_buf += bytes([b])
                    self.utf8_need -= 1
                    if self.utf8_need == 0:
                        self.put(self.utf8_buf.decode("utf-8", "replace"))
                    return
                self.utf8_need = 0
                self.put("\ufffd")
            if b == 0x1B:
                self.state = "esc"
            elif b < 0x20 or b == 0x7F:
                self.control(b)
            elif b < 0x80:
                self.put(chr(b))
            elif 0xC0 <= b < 0xE0:
                self.utf8_buf, self.utf8_need = bytes([b]), 1
            elif 0xE0 <= b < 0xF0:
                self.utf8_buf, self.utf8_need = bytes([b]), 2
            elif 0xF0 <= b < 0xF8:
                self.utf8_buf, self.utf8_need = bytes([b]), 3
            else:
                self.put("\ufffd")
        elif st == "esc":
            self.state = "ground"
            c = chr(b)
            if c == "[":
                self.state, self.params = "csi", ""
            elif c == "]":
                self.state = "osc"
            elif c in "()*+":
                self.state = "designate" + c
            elif c == "7":
                self.saved = (self.x, self.y, self.attr, self.g0_graphics)
            elif c == "8":
                self.x, self.y, self.attr, self.g0_graphics = self.saved
                self.pending_wrap = False
            elif c == "D":
                self.index()
            elif c == "E":
                self.x = 0
                self.index()
            elif c == "M":
                self.reverse_index()
            elif c == "c":
                self.full_reset()
            elif c in "=>H":
                pass  # keypad modes, tab stop
            else:
                self.unknown.add("ESC " + c)
        elif st.startswith("designate"):
            self.state = "ground"
            graphics = chr(b) == "0"
            if st[-1] == "(":
                self.g0_graphics = graphics
            elif st[-1] == ")":
                self.g1_graphics = graphics
        elif st == "osc":
            if b == 0x07:
                self.state = "ground"
            elif b == 0x1B:
                self.state = "osc_esc"
        elif st == "osc_esc":
            self.state = "ground" if b == 0x5C else "osc"
        elif st == "csi":
            if 0x40 <= b <= 0x7E:
                self.state = "ground"
                self.csi(self.params, chr(b))
            elif b == 0x1B:
                self.state = "esc"
            else:
                self.params += chr(b)

    def control(self, b):
        if b == 0x0D:
            self.x = 0
            self.pending_wrap = False
        elif b in (0x0A, 0x0B, 0x0C):
            self.index()
        elif b == 0x08:
            if self.x > 0:
                self.x -= 1
            self.pending_wrap = False
        elif b == 0x09:
            self.x = min(self.cols - 1, (self.x // 8 + 1) * 8)
            self.pending_wrap = False
        elif b == 0x0E:
            self.shift_out = True
        elif b == 0x0F:
            self.shift_out = False
        # BEL and the rest: nothing on the screen

    def put(self, ch):
        graphics = self.g1_graphics if self.shift_out else self.g0_graphics
        if graphics:
            ch = DEC_GRAPHICS.get(ch, ch)
        if self.pending_wrap and self.autowrap:
            self.x = 0
            self.index()
        self.pending_wrap = False
        row = self.grid[self.y]
        if self.insert:
            row.insert(self.x, (ch, self.attr))
            row.pop()
        else:
            row[self.x] = (ch, self.attr)
        self.last_char = ch
        if self.x == self.cols - 1:
            self.pending_wrap = True
        else:
            self.x += 1

    def index(self):
        if self.y == self.bot:
            self.scroll_up(1)
        elif self.y < self.rows - 1:
            self.y += 1
        self.pending_wrap = False

    def reverse_index(self):
        if self.y == self.top:
            self.scroll_down(1)
        elif self.y > 0:
            self.y -= 1
        self.pending_wrap = False

    def scroll_up(self, n, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.grid[top]
            self.grid.insert(self.bot, [self.blank() for _ in range(self.cols)])

    def scroll_down(self, n, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.grid[self.bot]
            self.grid.insert(top, [self.blank() for _ in range(self.cols)])

    def csi(self, params, final):
        private = params[:1] in ("?", ">", "<", "!", "=")
        body = params[1:] if private else params
        intermediate = ""
        while body and not (body[-1].isdigit() or body[-1] == ";"):
            intermediate = body[-1] + intermediate
            body = body[:-1]
        nums = []
        for p in body.split(";") if body else []:
            try:
                nums.append(int(p) if p else 0)
            except ValueError:
                nums.append(0)

        def arg(i=0, default=1):
            v = nums[i] if i < len(nums) else 0
            return v if v else default

        if params.startswith("?"):
            for n in nums:
                if n == 7:
                    self.autowrap = final == "h"
                elif n in (47, 1047, 1049) and final == "h":
                    self.grid = [[(" ", PLAIN) for _ in range(self.cols)] for _ in range(self.rows)]
            return
        if params.startswith("!") and final == "p":  # soft reset
            self.attr, self.insert, self.autowrap = PLAIN, False, True
            self.top, self.bot = 0, self.rows - 1
            self.g0_graphics = self.g1_graphics = self.shift_out = False
            return
        if private or intermediate:
            return  # cursor style (SP q), device queries and the like
        self.pending_wrap = final in "mrhl" and self.pending_wrap
        if final == "H" or final == "f":
            self.y = min(self.rows - 1, arg(0) - 1)
            self.x = min(self.cols - 1, arg(1) - 1)
        elif final == "G" or final == "`":
            self.x = min(self.cols - 1, arg(0) - 1)
        elif final == "d":
            self.y = min(self.rows - 1, arg(0) - 1)
        elif final == "A":
            self.y = max(self.top if self.y >= self.top else 0, self.y - arg(0))
        elif final == "B":
            self.y = min(self.bot if self.y <= self.bot else self.rows - 1, self.y + arg(0))
        elif final == "C":
            self.x = min(self.cols - 1, self.x + arg(0))
        elif final == "D":
            self.x = max(0, self.x - arg(0))
        elif final == "K":
            mode = nums[0] if nums else 0
            row = self.grid[self.y]
            lo, hi = {0: (self.x, self.cols), 1: (0, self.x + 1), 2: (0, self.cols)}.get(mode, (0, 0))
            for i in range(lo, hi):
                row[i] = self.blank()
        elif final == "J":
            mode = nums[0] if nums else 0
            if mode == 0:
                rows = range(self.y + 1, self.rows)
                self.csi("0", "K")
            elif mode == 1:
                rows = range(0, self.y)
                self.csi("1", "K")
            else:
                rows = range(self.rows)
            for r in rows:
                self.grid[r] = [self.blank() for _ in range(self.cols)]
        elif final == "X":
            row = self.grid[self.y]
            for i in range(self.x, min(self.cols, self.x + arg(0))):
                row[i] = self.blank()
        elif final == "@":
            row = self.grid[self.y]
            for _ in range(min(arg(0), self.cols - self.x)):
                row.insert(self.x, self.blank())
                row.pop()
        elif final == "P":
            row = self.grid[self.y]
            for _ in range(min(arg(0), self.cols - self.x)):
                del row[self.x]
                row.append(self.blank())
        elif final == "L":
            if self.top <= self.y <= self.bot:
                self.scroll_down(min(arg(0), self.bot - self.y + 1), top=self.y)
                self.x = 0
        elif final == "M":
            if self.top <= self.y <= self.bot:
                self.scroll_up(min(arg(0), self.bot - self.y + 1), top=self.y)
                self.x = 0
        elif final == "S":
            self.scroll_up(arg(0))
        elif final == "T":
            self.scroll_down(arg(0))
        elif final == "b":
            for _ in range(arg(0)):
                self.put(self.last_char)
        elif final == "r":
            top, bot = arg(0) - 1, arg(1, self.rows) - 1
            if top < bot:
                self.top, self.bot = top, min(bot, self.rows - 1)
            self.x = self.y = 0
        elif final == "h" or final == "l":
            if 4 in nums:
                self.insert = final == "h"
        elif final == "m":
            self.sgr(nums or [0])
        elif final in "tsunc":
            pass  # window operations, save/restore, reports
        else:
            self.unknown.add("CSI " + params + final)

    def sgr(self, nums):
        fg, bg, bold, dim, ul, blink, rev, invis = self.attr
        i = 0
        while i < len(nums):
            n = nums[i]
            if n == 0:
                fg, bg, bold, dim, ul, blink, rev, invis = PLAIN
            elif n == 1:
                bold = True
            elif n == 2:
                dim = True
            elif n == 4:
                ul = True
            elif n == 5:
                blink = True
            elif n == 7:
                rev = True
            elif n == 8:
                invis = True
            elif n == 22:
                bold = dim = False
            elif n == 24:
                ul = False
            elif n == 25:
                blink = False
            elif n == 27:
                rev = False
            elif n == 28:
                invis = False
            elif 30 <= n <= 37:
                fg = n - 30
            elif 40 <= n <= 47:
                bg = n - 40
            elif 90 <= n <= 97:
                fg = n - 90 + 8
            elif 100 <= n <= 107:
                bg = n - 100 + 8
            elif n == 39:
                fg = None
            elif n == 49:
                bg = None
            elif n in (38, 48) and i + 1 < len(nums):
                if nums[i + 1] == 5 and i + 2 < len(nums):
                    colour = nums[i + 2]
                    i += 2
                elif nums[i + 1] == 2 and i + 4 < len(nums):
                    colour = tuple(nums[i + 2 : i + 5])
                    i += 4
                else:
                    colour = None
                if n == 38:
                    fg = colour
                else:
                    bg = colour
            i += 1
        self.attr = (fg, bg, bold, dim, ul, blink, rev, invis)


def changed_cells(before, after):
    return sum(
        1
        for rb, ra in zip(before, after)
        for cb, ca in zip(rb, ra)
        if cb != ca
    )

#pragma once
// The window's process draws without OpenGL. The toolkit draws its windows
// with Cairo and uses GL only for GL views, which the program has none of;
// the web engine's pages are drawn by its own web process. Yet both load the
// system's GL driver into the window's process when they start (GDK queries
// GLX visuals, the web engine makes an EGL display), and with Mesa's software
// driver that is LLVM: about 50 MiB resident for nothing drawn. So:
//
// - before the toolkit starts, tKeepGLOutOfTheWindowProcess turns GDK's GL
//   off (GDK_GL=disable) and has the EGL dispatcher (libglvnd) find its
//   vendors while it is told there are none: it looks only once, so this
//   process's EGL stays without a driver. The web engine then finds no EGL
//   display here and shows its pages as the web process draws them into
//   shared memory, its long-standing way without GL in the window.
// - the EGL setting is put back at once, GDK's once the toolkit has started
//   (tRestoreGLEnvironment): the web process and every other program started
//   from here find the environment as the user left it, GL driver included.
//
// A user who set GDK_GL or the EGL vendors chose how the process uses GL:
// then nothing is changed. A system without the EGL dispatcher keeps its GL
// in the process, as before.

// Before the toolkit starts (before wxEntry or wxEntryStart).
void tKeepGLOutOfTheWindowProcess();
// Once the toolkit has started; nothing if the first was not called.
void tRestoreGLEnvironment();
// Whether GDK's GL is off and this process's EGL without vendors (the log
// says it).
bool tWindowProcessKeptGLOut();

// The marks of ticked, half-ticked and chosen boxes. GTK's Adwaita theme
// draws them from SVG pictures first, so the first ticked box a window
// draws brings gdk-pixbuf's SVG loader and librsvg into the process (some
// 8 MiB resident) for three 16-pixel marks; the same theme ships each mark
// as a picture of its own too, which GTK reads without that renderer.
// tDrawThemeMarksFromPictures has the toolkit draw them from those
// pictures, in the theme's colours as before, while every monitor draws at
// a scale of 1 (the pictures are of 16 pixels: while a monitor, one there
// at start or plugged in later, draws at a larger scale, the theme's SVG
// marks are drawn sharp). Only while the theme is Adwaita (light or dark,
// by GTK_THEME or the desktop's setting), whose pictures they are; the
// theme and the monitors' scales are followed as they change while the
// program runs. A user's own style sheet (gtk-3.0/gtk.css) still decides
// over it. Once the toolkit has started; true if the marks are drawn from
// the pictures.
bool tDrawThemeMarksFromPictures();
// Whether they are now (the log says it at start-up).
bool tThemeMarksFromPictures();

/* pixwait: the time from an input command to one pixel of the X root window turning a colour,
 * and every other colour the pixel showed on the way (a flash of an empty page shows there).
 *
 *   pixwait -d :N -x X -y Y -c RRGGBB [-t timeout_ms] [-P x,y]... [-- CMD ARGS...]
 *   pixwait -d :N -x X -y Y -g          prints the pixel's colour
 *
 * With a command: reads the pixel, takes t0 (CLOCK_MONOTONIC, the clock of QELM_TRACE's
 * us= steps), forks and execs CMD (xdotool click 1) and polls with 1x1 XGetImage, 100 us apart,
 * until the pixel is within 6 of RRGGBB in every channel. Prints one line of key=value:
 *   t0_us (absolute), lat_us, cmd_us (CMD's exit, -1 while running), first (the colour before),
 *   seen (the colours in between, in order, '-' for none), pts (the -P points' colours at the
 *   detection: the whole page area changed, not one pixel).
 * Exit 0 found, 1 timeout, 2 usage or X error, 3 already the colour.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

static unsigned long shift_of(unsigned long m) {
  int s = 0;
  if (!m) return 0;
  while (!(m & 1)) {
    m >>= 1;
    s++;
  }
  return s;
}

static Display *dpy;
static Window root;
static unsigned long rm, gm, bm, rs, gs, bs;

static unsigned get_rgb(int x, int y) {
  XImage *im = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!im) return 0xFFFFFFFFu;
  unsigned long p = XGetPixel(im, 0, 0);
  XDestroyImage(im);
  return (unsigned)((((p & rm) >> rs) << 16) | (((p & gm) >> gs) << 8) | ((p & bm) >> bs));
}

static int near(unsigned a, unsigned b) {
  for (int s = 0; s < 24; s += 8) {
    int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
    if (d < -6 || d > 6) return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  const char *disp = NULL;
  int x = -1, y = -1, get = 0, npts = 0, px[16], py[16];
  unsigned target = 0;
  long timeout_ms = 8000;
  char **cmd = NULL;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--")) {
      cmd = argv + i + 1;
      break;
    } else if (!strcmp(argv[i], "-g")) {
      get = 1;
    } else if (i + 1 < argc && !strcmp(argv[i], "-d")) {
      disp = argv[++i];
    } else if (i + 1 < argc && !strcmp(argv[i], "-x")) {
      x = atoi(argv[++i]);
    } else if (i + 1 < argc && !strcmp(argv[i], "-y")) {
      y = atoi(argv[++i]);
    } else if (i + 1 < argc && !strcmp(argv[i], "-c")) {
      target = (unsigned)strtoul(argv[++i], NULL, 16);
    } else if (i + 1 < argc && !strcmp(argv[i], "-t")) {
      timeout_ms = atol(argv[++i]);
    } else if (i + 1 < argc && !strcmp(argv[i], "-P") && npts < 16) {
      if (sscanf(argv[++i], "%d,%d", &px[npts], &py[npts]) == 2) npts++;
    } else {
      fprintf(stderr, "usage: pixwait -d :N -x X -y Y (-g | -c RRGGBB [-t ms] [-P x,y]... [-- CMD...])\n");
      return 2;
    }
  }
  if (x < 0 || y < 0 || !(dpy = XOpenDisplay(disp))) return 2;
  root = DefaultRootWindow(dpy);
  Visual *v = DefaultVisual(dpy, DefaultScreen(dpy));
  rm = v->red_mask, gm = v->green_mask, bm = v->blue_mask;
  rs = shift_of(rm), gs = shift_of(gm), bs = shift_of(bm);
  unsigned first = get_rgb(x, y);
  if (get) {
    printf("%06X\n", first);
    return 0;
  }
  if (cmd && near(first, target)) {
    printf("lat_us=-1 first=%06X already\n", first);
    return 3;
  }
  long long t0 = now_us(), cmd_end = -1;
  pid_t child = -1;
  if (cmd && *cmd) {
    child = fork();
    if (child == 0) {
      if (disp) setenv("DISPLAY", disp, 1);  // the command acts on the display watched
      execvp(cmd[0], cmd);
      _exit(127);
    }
  }
  char seen[512] = "";
  size_t seen_len = 0;
  unsigned last = first;
  long long found = -1;
  for (;;) {
    unsigned c = get_rgb(x, y);
    long long t = now_us();
    if (child > 0 && cmd_end < 0 && waitpid(child, NULL, WNOHANG) == child) cmd_end = t;
    if (near(c, target)) {
      found = t;
      break;
    }
    if (c != last && !near(c, last) && !near(c, first) && seen_len + 8 < sizeof seen) {
      seen_len += (size_t)snprintf(seen + seen_len, sizeof seen - seen_len, "%s%06X@%lld", seen_len ? "," : "", c,
                                   (t - t0) / 1000);
      last = c;
    }
    if (t - t0 > timeout_ms * 1000) break;
    usleep(100);
  }
  printf("t0_us=%lld lat_us=%lld cmd_us=%lld first=%06X seen=%s pts=", t0, found < 0 ? -1 : found - t0,
         cmd_end < 0 ? -1 : cmd_end - t0, first, seen_len ? seen : "-");
  for (int i = 0; i < npts; i++) printf("%s%d,%d:%06X", i ? ";" : "", px[i], py[i], get_rgb(px[i], py[i]));
  printf("\n");
  if (child > 0 && cmd_end < 0) waitpid(child, NULL, 0);
  return found < 0 ? 1 : 0;
}

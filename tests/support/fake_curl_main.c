/* Stand-in for curl in tests: answers from the routes a test wrote into $FAKE_CURL_DIR and
 * records every argument list it was given (one JSON array per line of calls.jsonl).
 * Plain C with no dependencies: it is always built for the build machine, because the
 * cross-built tests start it through PATH from inside qemu-user, which cannot exec a
 * foreign-architecture program. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static const char *const value_options[] = {
    "-m", "--max-time", "-A", "--user-agent", "-H", "--header", "-o", "--output",
    "--max-filesize", "--data-urlencode", "--data-raw", "-d", "--data", "-e", "--referer", "--proto", "--proto-redir",
    NULL};

struct request {
    const char *url;    /* first argument that is not an option */
    const char *output; /* where -o / --output sends the body (see parse) */
    int wants_output;   /* -o or --output given */
    int head;           /* -I, --head, or a short cluster holding I */
    int https_only;     /* --proto =https */
    int https_redirects_only; /* --proto-redir =https */
};

struct buffer {
    char *data;
    size_t len, cap;
};

static void die(const char *what) {
    fprintf(stderr, "fake curl: %s: %s\n", what, strerror(errno));
    exit(1);
}

static void append(struct buffer *b, const void *data, size_t len) {
    if (b->len + len > b->cap) {
        b->cap = (b->len + len) * 2 + 64;
        b->data = realloc(b->data, b->cap);
        if (!b->data) die("out of memory");
    }
    memcpy(b->data + b->len, data, len);
    b->len += len;
}

/* "dir/name", allocated. */
static char *join(const char *dir, const char *name) {
    struct buffer b = {0};
    append(&b, dir, strlen(dir));
    append(&b, "/", 1);
    append(&b, name, strlen(name) + 1);
    return b.data;
}

/* A JSON string as the test side's JSON reader takes it back: quote, backslash and control
 * characters escaped, every other byte (UTF-8 included) as it is. */
static void append_json_string(struct buffer *b, const char *s) {
    append(b, "\"", 1);
    for (; *s; ++s) {
        const unsigned char c = (unsigned char)*s;
        char esc[8];
        if (c == '"' || c == '\\') {
            esc[0] = '\\';
            esc[1] = (char)c;
            append(b, esc, 2);
        } else if (c < 0x20 || c == 0x7f) {
            const char *named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t"
                              : c == '\b' ? "\\b" : c == '\f' ? "\\f" : NULL;
            if (named) {
                append(b, named, 2);
            } else {
                snprintf(esc, sizeof esc, "\\u%04x", c);
                append(b, esc, 6);
            }
        } else {
            append(b, s, 1);
        }
    }
    append(b, "\"", 1);
}

/* One line appended with a single write, so parallel runs do not interleave. */
static void record_call(const char *root, int argc, char **argv) {
    struct buffer line = {0};
    append(&line, "[", 1);
    for (int i = 1; i < argc; ++i) {
        if (i > 1) append(&line, ", ", 2);
        append_json_string(&line, argv[i]);
    }
    append(&line, "]\n", 2);
    char *path = join(root, "calls.jsonl");
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) die(path);
    if (write(fd, line.data, line.len) != (ssize_t)line.len) die(path);
    close(fd);
    free(path);
    free(line.data);
}

static int is_value_option(const char *a) {
    for (const char *const *o = value_options; *o; ++o)
        if (strcmp(a, *o) == 0) return 1;
    return 0;
}

/* Marks an -o / --output given as the last argument, without a value: the body goes to
 * stdout. */
static const char to_stdout[] = "-";

/* Later options win, as with repeated options to curl. An empty -o value gives way to
 * --output; with no usable name left the run fails. */
static struct request parse(int argc, char **argv) {
    struct request r = {"", NULL, 0, 0, 0, 0};
    const char *short_output = NULL, *long_output = NULL;
    int have_url = 0;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        const char *value = NULL;
        if (is_value_option(a) && i + 1 < argc) value = argv[++i];
        if (strcmp(a, "-o") == 0) short_output = value ? value : to_stdout;
        else if (strcmp(a, "--output") == 0) long_output = value ? value : to_stdout;
        else if (strcmp(a, "--proto") == 0) r.https_only = value && strcmp(value, "=https") == 0;
        else if (strcmp(a, "--proto-redir") == 0) r.https_redirects_only = value && strcmp(value, "=https") == 0;
        if (value) continue;
        if (a[0] != '-') {
            if (!have_url) r.url = a;
            have_url = 1;
        } else if (strcmp(a, "--head") == 0 || (a[1] != '-' && strchr(a, 'I'))) {
            r.head = 1;
        }
    }
    r.wants_output = short_output || long_output;
    r.output = short_output && *short_output ? short_output : long_output;
    return r;
}

/* Whole file, or NULL when it cannot be read. */
static char *read_all(const char *path, size_t *len) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NULL;
    struct buffer b = {0};
    char chunk[65536];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) append(&b, chunk, (size_t)n);
    close(fd);
    append(&b, "", 1); /* terminator, not counted */
    if (len) *len = b.len - 1;
    return b.data;
}

static char *read_in(const char *dir, const char *name, size_t *len) {
    char *path = join(dir, name);
    char *text = read_all(path, len);
    free(path);
    return text;
}

static int int_in(const char *dir, const char *name, int fallback) {
    char *text = read_in(dir, name, NULL);
    const int value = text ? atoi(text) : fallback;
    free(text);
    return value;
}

static int by_number(const void *a, const void *b) {
    const long x = *(const long *)a, y = *(const long *)b;
    return (x > y) - (x < y);
}

/* The first route, in the order the test added them, that answers `url`: its folder
 * (allocated), or NULL when none does. */
static char *find_route(const char *root, const char *url) {
    char *routes = join(root, "routes");
    DIR *dir = opendir(routes);
    struct buffer numbers = {0};
    struct dirent *e;
    while (dir && (e = readdir(dir))) {
        char *end;
        const long n = strtol(e->d_name, &end, 10);
        if (e->d_name[0] != '.' && *end == '\0') append(&numbers, &n, sizeof n);
    }
    if (dir) closedir(dir);
    const size_t count = numbers.len / sizeof(long);
    if (count) qsort(numbers.data, count, sizeof(long), by_number);
    char *found = NULL;
    for (size_t i = 0; i < count && !found; ++i) {
        char name[32];
        snprintf(name, sizeof name, "%ld", ((const long *)(void *)numbers.data)[i]);
        char *route = join(routes, name);
        char *want = read_in(route, "url", NULL);
        char *contains = read_in(route, "contains", NULL);
        const char *w = want ? want : "";
        if (contains ? strstr(url, w) != NULL : strcmp(w, url) == 0) found = route;
        else free(route);
        free(want);
        free(contains);
    }
    free(numbers.data);
    free(routes);
    return found;
}

static void pause_for(const char *route, const char *name) {
    char *text = read_in(route, name, NULL);
    if (text && *text) {
        const double seconds = strtod(text, NULL);
        struct timespec t = {(time_t)seconds, (long)((seconds - (double)(time_t)seconds) * 1e9)};
        while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
    }
    free(text);
}

static void write_all(int fd, const char *data, size_t len, const char *what) {
    while (len > 0) {
        const ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die(what);
        data += n;
        len -= (size_t)n;
    }
}

int main(int argc, char **argv) {
    /* A reader that goes away makes the write fail (status 1) rather than kill us. */
    signal(SIGPIPE, SIG_IGN);
    const char *root = getenv("FAKE_CURL_DIR");
    if (!root || !*root) {
        fputs("fake curl: FAKE_CURL_DIR not set\n", stderr);
        return 2;
    }
    record_call(root, argc, argv);
    const struct request req = parse(argc, argv);
    /* curl's "unsupported protocol": nothing is fetched and nothing written. */
    if (req.https_only && strncmp(req.url, "https://", 8) != 0) return 1;
    char *route = find_route(root, req.url);
    for (int hops = 0; route && hops < 8; ++hops) {
        char *to = read_in(route, "redirect", NULL);
        if (!to) break;
        free(route);
        if (req.https_redirects_only && strncmp(to, "https://", 8) != 0) return 1;
        route = find_route(root, to);
        free(to);
    }
    if (!route) return int_in(root, "default_exit", 6);
    pause_for(route, "sleep");
    size_t body_len = 0;
    char *body = read_in(route, "body", &body_len);
    const int code = int_in(route, "exit", 0);
    if (req.head) {
        size_t len = 0;
        char *headers = read_in(route, "headers", &len);
        if (headers) {
            write_all(1, headers, len, "stdout");
        } else {
            char made[128];
            const int n = snprintf(made, sizeof made,
                                   "HTTP/1.1 200 OK\r\nContent-Length: %zu\r\n\r\n", body_len);
            write_all(1, made, (size_t)n, "stdout");
        }
        free(headers);
    } else if (req.wants_output && req.output != to_stdout) {
        if (!req.output) {
            fputs("fake curl: no output file name\n", stderr);
            return 1;
        }
        const int fd = open(req.output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) die(req.output);
        write_all(fd, body ? body : "", body_len, req.output);
        if (close(fd) != 0) die(req.output);
        pause_for(route, "stall");
    } else {
        write_all(1, body ? body : "", body_len, "stdout");
    }
    free(body);
    free(route);
    return code & 0xff;
}

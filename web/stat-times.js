// SPDX-License-Identifier: MIT
// The module's stat calls with a file's time to the millisecond that the page gives it
// (FS.utime from the chosen file's lastModified), where Emscripten's own give whole
// seconds: d88put compares a file's time with the image's at full precision, and takes
// times of whole seconds as those of a coarse file system, within 2 s of each other equal.
// Each call is Emscripten's own, with the nanoseconds of st_mtim written after.
mergeInto(LibraryManager.library, {
  $statTimes__deps: ['$SYSCALLS', '$FS'],
  $statTimes: function(stat, path, buf) {
    try {
      var status = SYSCALLS.doStat(stat, path, buf);
      var time = stat(path).mtime.getTime();
      if (status === 0 && time >= 0) {{{ makeSetValue('buf', C_STRUCTS.stat.st_mtim.tv_nsec, '(time % 1000) * 1000000', 'i32') }}};
      return status;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
  __syscall_stat64__deps: ['$SYSCALLS', '$FS', '$statTimes'],
  __syscall_stat64: function(path, buf) {
    return statTimes(FS.stat, SYSCALLS.getStr(path), buf);
  },
  __syscall_lstat64__deps: ['$SYSCALLS', '$FS', '$statTimes'],
  __syscall_lstat64: function(path, buf) {
    return statTimes(FS.lstat, SYSCALLS.getStr(path), buf);
  },
  __syscall_fstat64__deps: ['$SYSCALLS', '$FS', '$statTimes'],
  __syscall_fstat64: function(fd, buf) {
    try {
      return statTimes(FS.stat, SYSCALLS.getStreamFromFD(fd).path, buf);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
  __syscall_fstatat64__deps: ['$SYSCALLS', '$FS', '$statTimes'],
  __syscall_fstatat64: function(dirfd, path, buf, flags) {
    try {
      path = SYSCALLS.calculateAt(dirfd, SYSCALLS.getStr(path), flags & 4096);
      return statTimes(flags & 256 ? FS.lstat : FS.stat, path, buf);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
});

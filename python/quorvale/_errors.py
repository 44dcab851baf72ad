"""The package's exceptions. A file that cannot be used raises FileFailure, an OSError carrying
quorvale-cli's message, with `errno` and `filename` where the operating system gave a reason;
it is also the matching OSError subclass (FileNotFoundError, PermissionError, ...)."""

import errno as _errno


class FileFailure(OSError):
    """A file that cannot be used; str() is the message quorvale-cli prints for it."""

    def __init__(self, message, error=None, filename=None):
        if error is None:
            super().__init__(message)
        else:
            super().__init__(error, message, filename)
        self.message = message

    def __str__(self):
        return self.message

    def __reduce__(self):
        return (file_failure, (self.message, self.errno, self.filename))


class BadSetting(ValueError):
    """A setting outside its range, or settings that exclude each other."""


def _kinds_by_errno():
    """A FileFailure that is also the OSError subclass of each errno Python has one for."""
    kinds = {}
    for base, numbers in [
        (FileNotFoundError, [_errno.ENOENT]),
        (PermissionError, [_errno.EACCES, _errno.EPERM]),
        (IsADirectoryError, [_errno.EISDIR]),
        (NotADirectoryError, [_errno.ENOTDIR]),
        (FileExistsError, [_errno.EEXIST]),
        (BrokenPipeError, [_errno.EPIPE]),
    ]:
        kind = type(base.__name__, (FileFailure, base), {"__module__": __name__, "__doc__": FileFailure.__doc__})
        for number in numbers:
            kinds[number] = kind
    return kinds


_BY_ERRNO = _kinds_by_errno()


def file_failure(message, error=None, filename=None):
    """The FileFailure for a message, of the OSError subclass its errno has."""
    return _BY_ERRNO.get(error, FileFailure)(message, error, filename)

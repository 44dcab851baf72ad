import os
from typing import Any, Callable, Iterable, Literal, Optional, SupportsIndex, Union

import numpy as np
import numpy.typing as npt

Shape = Literal["moore", "tong", "vonneumann"]
ApplyTo = Literal["destination", "home"]
End = Literal["limit", "no-move", "stop"]
Whole = SupportsIndex  # an int, or numpy's integers
Path = Union[str, os.PathLike[str]]
NumberList = Union[Whole, str, range, Iterable[Whole]]
NameList = Union[str, Iterable[str]]

CELL_CODES: dict[str, int]
__version__: str

class BadSetting(ValueError): ...

class FileFailure(OSError):
    message: str
    def __init__(self, message: str, error: Optional[int] = ..., filename: Optional[str] = ...) -> None: ...

class Simulation:
    def __init__(
        self,
        *,
        seed: Optional[Whole] = None,
        preset: Optional[Whole] = None,
        percent: Optional[Iterable[Whole]] = None,
        rule: Whole = 0,
        preference: Whole = 3,
        mobility: Whole = 0,
        shape: Shape = "moore",
        apply_to: ApplyTo = "destination",
        frames: Whole = 5000,
        open: Optional[Path] = None,
        bitmap: Optional[Path] = None,
        bitmap_world: bool = False,
    ) -> None: ...
    def run(
        self,
        frames: Optional[Whole] = None,
        callback: Optional[Callable[["Simulation", tuple[int, int, int, int, int]], Any]] = None,
        *,
        gif: Optional[Path] = None,
        gif_every: Optional[Whole] = None,
        gif_scale: Optional[Whole] = None,
        png_dir: Optional[Path] = None,
        png_every: Optional[Whole] = None,
    ) -> npt.NDArray[np.int64]: ...
    def step(self) -> npt.NDArray[np.int64]: ...
    def stop(self) -> None: ...
    def measures(self) -> dict[str, float]: ...
    def picture(self) -> npt.NDArray[np.uint8]: ...
    def paint(self, x: Whole, y: Whole, code: Whole, size: Whole = 1) -> None: ...
    def save(self, path: Path) -> None: ...
    def open(self, path: Path) -> None: ...
    def import_bitmap(self, path: Path) -> None: ...
    def bitmap_to_world(self) -> None: ...
    world: npt.NDArray[np.uint8]
    rule: int
    preference: int
    mobility: int
    shape: Shape
    apply_to: ApplyTo
    frames: int
    @property
    def seed(self) -> int: ...
    @property
    def population(self) -> int: ...
    @property
    def frame_number(self) -> int: ...
    @property
    def end(self) -> Optional[End]: ...

def sweep(
    *,
    as_frame: bool = False,
    rules: NumberList = 0,
    preference: NumberList = 3,
    mobility: NumberList = 0,
    shape: NameList = "moore",
    apply_to: NameList = "destination",
    preset: NumberList = 0,
    seeds: NumberList = 1,
    frames: Whole = 5000,
    jobs: Optional[Whole] = None,
    shard: Optional[tuple[Whole, Whole]] = None,
) -> Any: ...

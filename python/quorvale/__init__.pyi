from typing import Any, Callable, Iterable, Literal, Optional, Union

import numpy as np
import numpy.typing as npt

Shape = Literal["moore", "tong", "vonneumann"]
ApplyTo = Literal["destination", "home"]
End = Literal["limit", "no-move", "stop"]
NumberList = Union[int, str, range, Iterable[int]]
NameList = Union[str, Iterable[str]]

CELL_CODES: dict[str, int]

class BadSetting(ValueError): ...
class FileFailure(OSError): ...

class Simulation:
    def __init__(
        self,
        *,
        seed: Optional[int] = None,
        preset: int = 0,
        percent: Optional[tuple[int, int, int, int]] = None,
        rule: int = 0,
        preference: int = 3,
        mobility: int = 0,
        shape: Shape = "moore",
        apply_to: ApplyTo = "destination",
        frames: int = 5000,
        open: Optional[str] = None,
        bitmap: Optional[str] = None,
        bitmap_world: bool = False,
    ) -> None: ...
    def run(
        self,
        frames: Optional[int] = None,
        callback: Optional[Callable[["Simulation", tuple[int, int, int, int, int]], Any]] = None,
        *,
        gif: Optional[str] = None,
        gif_every: int = 1,
        gif_scale: int = 2,
        png_dir: Optional[str] = None,
        png_every: int = 1,
    ) -> npt.NDArray[np.int64]: ...
    def step(self) -> npt.NDArray[np.int64]: ...
    def stop(self) -> None: ...
    def measures(self) -> dict[str, float]: ...
    def picture(self) -> npt.NDArray[np.uint8]: ...
    def paint(self, x: int, y: int, code: int, size: int = 1) -> None: ...
    def save(self, path: str) -> None: ...
    def open(self, path: str) -> None: ...
    def import_bitmap(self, path: str) -> None: ...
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
    frames: int = 5000,
    jobs: Optional[int] = None,
    shard: Optional[tuple[int, int]] = None,
) -> Any: ...

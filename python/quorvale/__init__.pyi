import os
from typing import Any, Callable, Iterable, Iterator, Literal, Mapping, Optional, SupportsIndex, TypedDict, Union, overload

import numpy as np
import numpy.typing as npt
from numpy.lib.mixins import NDArrayOperatorsMixin

_Shape = Literal["moore", "tong", "vonneumann"]
_ApplyTo = Literal["destination", "home"]
_End = Literal["limit", "no-move", "stop", "settled"]
_Model = Literal["rules", "schelling"]
# A share 0..1 (a count for alike_wanted) for every color, or four: cyan, magenta, yellow, silver.
_PerColor = Union[float, _Whole, Iterable[Union[float, _Whole]]]
_Whole = SupportsIndex  # an int, or numpy's integers
_Path = Union[str, os.PathLike[str]]
_NumberList = Union[_Whole, str, range, Iterable[_Whole]]
_NameList = Union[str, Iterable[str]]
_Shares = Iterable[_Whole]  # cyan, magenta, yellow, silver
# A square array of cell codes 0..5 (side 16..16384), of any integer type, or nested sequences of them.
_WorldArray = Union[npt.NDArray[np.integer[Any]], npt.NDArray[np.bool_], Iterable[Iterable[_Whole]]]
_Row = dict[str, Any]

class _BaseMeasures(TypedDict):
    similar: float
    interface: float
    clusters: int
    largest: float
    unhappy: float
    dissimilarity: float
    similar_pooled: float

class _Measures(_BaseMeasures, total=False):
    # With by_color=True.
    similar_cyan: float
    similar_magenta: float
    similar_yellow: float
    similar_silver: float

# What until= takes: a quorvale.settled(...) rule, or a predicate of a frame's measures (a dict,
# "frame" among them).
_Until = Union["Settled", Callable[[dict[str, Any]], Any]]
_Reporters = Mapping[str, Callable[["Simulation"], Any]]

# The measures' table: (name, "count" or "share", a line of help, whether by_color=True adds it).
MEASURES: tuple[tuple[str, str, str, bool], ...]
CELL_CODES: dict[str, int]
CELL_COLORS: tuple[str, ...]
RULES: tuple[str, ...]
build: dict[str, Any]
__version__: str

class BadSetting(ValueError): ...

class FileFailure(OSError):
    message: str
    def __init__(self, message: str, error: Optional[int] = ..., filename: Optional[str] = ...) -> None: ...

class Settled:
    measure: str
    tolerance: float
    window: int
    def __init__(self, measure: str, tolerance: float, window: int = 5) -> None: ...
    def __eq__(self, other: object) -> bool: ...
    def __reduce__(self) -> tuple[Any, ...]: ...

def settled(measure: str, tolerance: float, window: int = 5) -> Settled: ...

class RunResult(NDArrayOperatorsMixin):
    frame: npt.NDArray[np.int64]
    moves: npt.NDArray[np.int64]
    measures: Optional[dict[str, npt.NDArray[Any]]]
    end: _End
    start: Optional[int]
    def __init__(
        self,
        frame: npt.NDArray[np.int64],
        moves: npt.NDArray[np.int64],
        measures: Optional[dict[str, npt.NDArray[Any]]],
        end: _End,
        start: Optional[int] = None,
    ) -> None: ...
    @property
    def measure_columns(self) -> tuple[str, ...]: ...
    @property
    def columns(self) -> tuple[str, ...]: ...
    def records(self) -> list[_Row]: ...
    def to_frame(self) -> Any: ...
    def __array__(self, dtype: Any = ..., copy: Optional[bool] = ...) -> npt.NDArray[Any]: ...
    def __array_ufunc__(self, ufunc: Any, method: str, *inputs: Any, **kwargs: Any) -> Any: ...
    def __getitem__(self, key: Any) -> Any: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[npt.NDArray[np.int64]]: ...
    def __getattr__(self, name: str) -> Any: ...

class SweepResult:
    runs: Any  # a list of dicts, or a pandas DataFrame
    frames: Any
    def __init__(self, runs: Any, frames: Any) -> None: ...
    def __iter__(self) -> Iterator[Any]: ...

class Simulation:
    def __init__(
        self,
        *,
        seed: Optional[_Whole] = None,
        preset: Optional[_Whole] = None,
        percent: Optional[_Shares] = None,
        rule: _Whole = 0,
        preference: _Whole = 3,
        mobility: _Whole = 0,
        shape: _Shape = "moore",
        apply_to: _ApplyTo = "destination",
        frames: _Whole = 5000,
        open: Optional[_Path] = None,
        world: Optional[_WorldArray] = None,
        bitmap: Optional[_Path] = None,
        bitmap_world: bool = False,
        side: Optional[int] = None,
        model: Optional[_Model] = None,
        similar_wanted: Optional[_PerColor] = None,
        alike_wanted: Optional[_PerColor] = None,
        similar_max: Optional[_PerColor] = None,
        radius: Optional[_Whole] = None,
        edges: Optional[Literal["torus", "bounded"]] = None,
        update: Optional[Literal["sequential", "synchronous"]] = None,
        relocate: Optional[Literal["random", "happy", "nearest"]] = None,
    ) -> None: ...
    def run(
        self,
        frames: Optional[_Whole] = None,
        callback: Optional[Callable[["Simulation", tuple[int, int, int, int, int]], Any]] = None,
        *,
        measure_every: Optional[_Whole] = None,
        keep_moves: bool = True,
        by_color: bool = False,
        measure_block: Optional[_Whole] = None,
        reporters: Optional[_Reporters] = None,
        until: Optional[_Until] = None,
        gif: Optional[_Path] = None,
        gif_every: Optional[_Whole] = None,
        gif_scale: Union[_Whole, str, None] = None,
        png_dir: Optional[_Path] = None,
        png_every: Optional[_Whole] = None,
    ) -> RunResult: ...
    def step(self) -> npt.NDArray[np.int64]: ...
    def stop(self) -> None: ...
    def copy(self) -> "Simulation": ...
    def __copy__(self) -> "Simulation": ...
    def __deepcopy__(self, memo: Any) -> "Simulation": ...
    def __getstate__(self) -> tuple[Any, ...]: ...
    def __setstate__(self, state: tuple[Any, ...]) -> None: ...
    def measures(self, *, by_color: bool = False, measure_block: Optional[_Whole] = None) -> _Measures: ...
    def summary(self) -> dict[str, Any]: ...
    def save_summary(self, path: _Path) -> None: ...
    def _repr_png_(self) -> bytes: ...
    def picture(self) -> npt.NDArray[np.uint8]: ...
    def paint(self, x: _Whole, y: _Whole, code: _Whole, size: _Whole = 1) -> None: ...
    def save(self, path: _Path) -> None: ...
    def open(self, path: _Path) -> None: ...
    def import_bitmap(self, path: _Path) -> None: ...
    def bitmap_to_world(self) -> None: ...
    @property
    def world(self) -> npt.NDArray[np.uint8]: ...
    @world.setter
    def world(self, value: _WorldArray) -> None: ...
    @property
    def rule(self) -> int: ...
    @rule.setter
    def rule(self, value: _Whole) -> None: ...
    @property
    def preference(self) -> int: ...
    @preference.setter
    def preference(self, value: _Whole) -> None: ...
    @property
    def mobility(self) -> int: ...
    @mobility.setter
    def mobility(self, value: _Whole) -> None: ...
    @property
    def shape(self) -> _Shape: ...
    @shape.setter
    def shape(self, value: _Shape) -> None: ...
    @property
    def apply_to(self) -> _ApplyTo: ...
    @apply_to.setter
    def apply_to(self, value: _ApplyTo) -> None: ...
    @property
    def frames(self) -> int: ...
    @frames.setter
    def frames(self, value: _Whole) -> None: ...
    @property
    def model(self) -> _Model: ...
    @model.setter
    def model(self, value: _Model) -> None: ...
    @property
    def similar_wanted(self) -> Union[float, tuple[float, ...], None]: ...
    @similar_wanted.setter
    def similar_wanted(self, value: _PerColor) -> None: ...
    @property
    def alike_wanted(self) -> Union[int, tuple[int, ...], None]: ...
    @alike_wanted.setter
    def alike_wanted(self, value: _PerColor) -> None: ...
    @property
    def similar_max(self) -> Union[float, tuple[float, ...]]: ...
    @similar_max.setter
    def similar_max(self, value: _PerColor) -> None: ...
    @property
    def radius(self) -> int: ...
    @radius.setter
    def radius(self, value: _Whole) -> None: ...
    @property
    def edges(self) -> str: ...
    @edges.setter
    def edges(self, value: str) -> None: ...
    @property
    def update(self) -> str: ...
    @update.setter
    def update(self, value: str) -> None: ...
    @property
    def relocate(self) -> str: ...
    @relocate.setter
    def relocate(self, value: str) -> None: ...
    def agents(self) -> Any: ...
    @property
    def seed(self) -> int: ...
    @property
    def population(self) -> int: ...
    @property
    def frame_number(self) -> int: ...
    @property
    def end(self) -> Optional[_End]: ...

from .distributed import SweepChunk as SweepChunk, sweep_chunks as sweep_chunks

def measures(
    world: _WorldArray,
    *,
    rule: _Whole = 0,
    preference: _Whole = 3,
    shape: _Shape = "moore",
    apply_to: _ApplyTo = "destination",
    by_color: bool = False,
    measure_block: Optional[_Whole] = None,
    model: Optional[_Model] = None,
    similar_wanted: Optional[_PerColor] = None,
    alike_wanted: Optional[_PerColor] = None,
    similar_max: Optional[_PerColor] = None,
    radius: Optional[_Whole] = None,
    edges: Optional[Literal["torus", "bounded"]] = None,
) -> _Measures: ...
def colormap() -> Any: ...
@overload
def sweep(
    *,
    as_frame: bool = False,
    progress: bool = False,
    side: Optional[_NumberList] = None,
    rules: _NumberList = 0,
    preference: _NumberList = 3,
    mobility: _NumberList = 0,
    shape: _NameList = "moore",
    apply_to: _NameList = "destination",
    preset: Optional[_NumberList] = None,
    percent: Union[_Shares, Iterable[_Shares], None] = None,
    open: Union[_Path, Iterable[_Path], None] = None,
    worlds: Union[Mapping[str, _WorldArray], Iterable[_WorldArray], None] = None,
    bitmap: Union[_Path, npt.NDArray[np.uint8], None] = None,
    bitmap_world: bool = False,
    seeds: _NumberList = 1,
    frames: _Whole = 5000,
    measure_every: None = None,
    by_color: bool = False,
    measure_block: Optional[_Whole] = None,
    reporters: Optional[_Reporters] = None,
    jobs: Optional[_Whole] = None,
    shard: Optional[tuple[_Whole, _Whole]] = None,
    callback: Optional[Callable[[_Row], Any]] = None,
    executor: Any = None,
    chunk: Optional[int] = None,
    model: Optional[_Model] = None,
    similar_wanted: Optional[Iterable[_PerColor]] = None,
    alike_wanted: Optional[Iterable[_PerColor]] = None,
    similar_max: Optional[Iterable[_PerColor]] = None,
    radius: Optional[_NumberList] = None,
    edges: Optional[_NameList] = None,
    update: Optional[_NameList] = None,
    relocate: Optional[_NameList] = None,
) -> Any: ...
@overload
def sweep(
    *,
    as_frame: bool = False,
    progress: bool = False,
    side: Optional[_NumberList] = None,
    rules: _NumberList = 0,
    preference: _NumberList = 3,
    mobility: _NumberList = 0,
    shape: _NameList = "moore",
    apply_to: _NameList = "destination",
    preset: Optional[_NumberList] = None,
    percent: Union[_Shares, Iterable[_Shares], None] = None,
    open: Union[_Path, Iterable[_Path], None] = None,
    worlds: Union[Mapping[str, _WorldArray], Iterable[_WorldArray], None] = None,
    bitmap: Union[_Path, npt.NDArray[np.uint8], None] = None,
    bitmap_world: bool = False,
    seeds: _NumberList = 1,
    frames: _Whole = 5000,
    measure_every: _Whole,
    by_color: bool = False,
    measure_block: Optional[_Whole] = None,
    reporters: Optional[_Reporters] = None,
    until: Optional[_Until] = None,
    jobs: Optional[_Whole] = None,
    shard: Optional[tuple[_Whole, _Whole]] = None,
    callback: Optional[Callable[[_Row], Any]] = None,
    executor: Any = None,
    chunk: Optional[int] = None,
    model: Optional[_Model] = None,
    similar_wanted: Optional[Iterable[_PerColor]] = None,
    alike_wanted: Optional[Iterable[_PerColor]] = None,
    similar_max: Optional[Iterable[_PerColor]] = None,
    radius: Optional[_NumberList] = None,
    edges: Optional[_NameList] = None,
    update: Optional[_NameList] = None,
    relocate: Optional[_NameList] = None,
) -> SweepResult: ...

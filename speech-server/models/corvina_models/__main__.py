"""corvina_models prepare REPO [--model-dir DIR] [--cache-dir DIR]: fetches and converts a speech model."""
import argparse
import sys
from pathlib import Path

from . import hub, prepare
from .progress import Progress


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="corvina_models")
    commands = parser.add_subparsers(dest="command", required=True)
    prepare_command = commands.add_parser("prepare", help="download (or take) a model and convert it")
    prepare_command.add_argument("repo", help="the model's Hugging Face repository, e.g. openai/whisper-base")
    prepare_command.add_argument("--model-dir", type=Path, help="take the model from this folder instead")
    prepare_command.add_argument("--cache-dir", type=Path, help="the Hugging Face cache (default: the user's)")
    arguments = parser.parse_args(argv)

    progress = Progress()
    try:
        if arguments.model_dir:
            folder = prepare.from_folder(arguments.model_dir.resolve(), progress)
        else:
            folder = prepare.from_hub(arguments.repo, progress, arguments.cache_dir)
    except hub.ModelUnavailable as error:
        progress.error(str(error))
        return 1
    except (OSError, ValueError, KeyError, MemoryError) as error:
        progress.error(f"Cannot prepare {arguments.repo}: {type(error).__name__}: {error}")
        return 1
    progress.ready(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())

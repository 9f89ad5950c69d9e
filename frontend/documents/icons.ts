// Icons the documents' rows, menus and activity draw that the first screen does not bring.
import CircleDot from 'lucide-react/icons/circle-dot';
import FolderInput from 'lucide-react/icons/folder-input';
import Printer from 'lucide-react/icons/printer';
import ScanEye from 'lucide-react/icons/scan-eye';
import Tag from 'lucide-react/icons/tag';
import Unlink from 'lucide-react/icons/unlink';
import Users from 'lucide-react/icons/users';
import { registerIcons } from '../frame/kit';

registerIcons({ CircleDot, FolderInput, Printer, ScanEye, Tag, Unlink, Users });

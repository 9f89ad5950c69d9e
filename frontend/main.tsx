import { createRoot } from 'react-dom/client';
import { Placeholder } from './frame/Placeholder';

createRoot(document.getElementById('root')!).render(<Placeholder />);
